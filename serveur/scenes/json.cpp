/*
 * Writes scenes as JSON replies and reads scene requests back into structures. Replies are
 * appended directly to one string, and whole scenes go through a single writer, so lists,
 * summaries and single scenes share their key order. The reply functions turn a failed result into
 * an error reply before building a body. Requests are read field by field through json::Champs,
 * whose fin gives either the finished structure or a message.
 */
#include "serveur/scenes/json.hpp"

#include <algorithm>
#include <charconv>

#include "types/json_champs.hpp"

namespace zarn {

namespace {

template <class E>
void ajouter_entier(std::string& sortie, E valeur) {
  // The longest 64-bit integer takes 20 characters, sign included, so 24 are enough. to_chars
  // writes no terminating zero, hence the append up to r.ptr.
  char tampon[24];
  const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur);
  sortie.append(tampon, r.ptr);
}

// The name is copied without escaping, so it must be a literal that needs none; text values go
// through json::ajouter_texte instead.
void cle(std::string& sortie, std::string_view nom) {
  sortie += '"';
  sortie += nom;
  sortie += "\":";
}

// The comma comes first, so this and champ_entier can only follow a key already written in the
// object.
void champ_texte(std::string& sortie, std::string_view nom, std::string_view valeur) {
  sortie += ',';
  cle(sortie, nom);
  json::ajouter_texte(sortie, valeur);
}

template <class E>
void champ_entier(std::string& sortie, std::string_view nom, E valeur) {
  sortie += ',';
  cle(sortie, nom);
  ajouter_entier(sortie, valeur);
}

// Without a text, the key "texte" is left out; with a version, "version" comes last.
void ecrire_scene(const Scene& s, const std::string_view* texte, std::string& sortie,
                  const std::string* version = nullptr) {
  sortie += '{';
  cle(sortie, "id");
  ajouter_entier(sortie, s.id);
  sortie += ',';
  cle(sortie, "chapitre_id");
  if (s.chapitre_id)
    ajouter_entier(sortie, *s.chapitre_id);
  else
    sortie += "null";
  champ_entier(sortie, "rang", s.rang);
  champ_texte(sortie, "titre", s.titre);
  champ_texte(sortie, "but", s.but);
  champ_texte(sortie, "conflit", s.conflit);
  champ_texte(sortie, "changement", s.changement);
  champ_texte(sortie, "parcours", s.parcours);
  champ_texte(sortie, "opposant", s.opposant);
  champ_texte(sortie, "plan", s.plan);
  champ_texte(sortie, "retournement", s.retournement);
  champ_texte(sortie, "trame", s.trame);
  champ_entier(sortie, "charge", static_cast<int>(s.charge));
  // The text comes from the caller and not from s.texte, which lets it live outside the scene. A
  // null pointer drops the key, while an empty text still writes it.
  if (texte) champ_texte(sortie, "texte", *texte);
  champ_entier(sortie, "objectif_mots", s.objectif_mots);
  champ_entier(sortie, "mots", s.mots);
  // Computed from the scene at each writing; scene_depuis_json requires the same key when the plan
  // is sent back.
  champ_texte(sortie, "version_plan", version_plan_scene(s));
  if (version) champ_texte(sortie, "version", *version);
  sortie += '}';
}

}  // namespace

void ecrire_scene_json(const Scene& s, std::string& sortie) { ecrire_scene_json(s, s.texte, sortie); }

void ecrire_scene_json(const Scene& s, std::string_view texte, std::string& sortie) { ecrire_scene(s, &texte, sortie); }

ReponseHttp repondre_sommaire_scenes(const Resultat<std::vector<Scene>>& r) {
  if (!r) return reponse_erreur(r.error());
  std::string corps = "[";
  for (std::size_t i = 0; i < r->size(); ++i) {
    if (i > 0) corps += ',';
    // The null text makes this a summary: the word count stays, the text itself is left out.
    ecrire_scene((*r)[i], nullptr, corps);
  }
  corps += ']';
  return reponse_json_texte(std::move(corps));
}

ReponseHttp repondre_titres_scenes(const Resultat<std::vector<TitreScene>>& r) {
  if (!r) return reponse_erreur(r.error());
  std::string corps = "[";
  for (std::size_t i = 0; i < r->size(); ++i) {
    if (i > 0) corps += ',';
    corps += '{';
    cle(corps, "id");
    ajouter_entier(corps, (*r)[i].id);
    champ_texte(corps, "titre", (*r)[i].titre);
    corps += '}';
  }
  corps += ']';
  return reponse_json_texte(std::move(corps));
}

namespace {

// One scene with its text, and its text's version when asked.
ReponseHttp reponse_scene(const Scene& s, bool versionnee) {
  const std::string version = versionnee ? version_texte_scene(s.texte) : std::string();
  std::string corps;
  // 600 bytes are an estimate for the other fields, not a limit: the string still grows if they or
  // the escapes need more.
  corps.reserve(600 + s.texte.size());
  const std::string_view texte = s.texte;
  ecrire_scene(s, &texte, corps, versionnee ? &version : nullptr);
  return reponse_json_texte(std::move(corps));
}

}  // namespace

ReponseHttp repondre_scene(const Resultat<Scene>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_scene(*r, false);
}

ReponseHttp repondre_scene_versionnee(const Resultat<Scene>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_scene(*r, true);
}

ReponseHttp repondre_texte_ecrit(const Resultat<TexteEcrit>& r) {
  if (!r) return reponse_erreur(r.error());
  // A result can succeed without the text having been replaced; that case answers 409 instead of
  // the scene. After a replacement the reply carries the new text's version.
  if (!r->remplace) return json_erreur(409, std::string(CODE_TEXTE_CHANGE), std::string(PHRASE_TEXTE_CHANGE));
  return reponse_scene(r->scene, true);
}

ReponseHttp repondre_scenes(const Resultat<std::vector<Scene>>& r) {
  if (!r) return reponse_erreur(r.error());
  // Two bytes for the brackets, then 512 per scene besides its text: again an estimate, to avoid
  // repeated growth.
  std::size_t taille = 2;
  for (const auto& s : *r) taille += 512 + s.texte.size();
  std::string corps;
  corps.reserve(taille);
  corps += '[';
  for (std::size_t i = 0; i < r->size(); ++i) {
    if (i > 0) corps += ',';
    ecrire_scene_json((*r)[i], corps);
  }
  corps += ']';
  return reponse_json_texte(std::move(corps));
}

// 67,108,864 bytes. It bounds how far one step may foresee, not the size of the reply.
constexpr std::size_t PREVISION_MAX = std::size_t{64} << 20;

// Builds the array while walking the scenes, so they are never all held as structures. An error
// from the count or the walk is returned in place of the partial text.
Resultat<std::string> scenes_json(Connexion& c, std::int64_t manga_id) {
  const std::size_t nombre = TRY(nombre_scenes(c, manga_id));
  std::string corps = "[";
  std::size_t ecrites = 0;
  TRY(parcourir_scenes(c, manga_id, [&](const Scene& s, std::string_view texte) {
    // Room for the rest foreseen from the scenes written so far: a long story's reply grows
    // once or twice instead of doubling a dozen times over fresh memory. A step reserves at most
    // 64 MB or eight times what is needed now, so a long first scene among short ones costs
    // address space, not memory.
    const std::size_t apres = corps.size() + 1024 + texte.size() + texte.size() / 8;
    // The estimate allows 1024 bytes for the other fields and an eighth of the text for escapes.
    if (apres > corps.capacity()) {
      // For the first of 100 scenes, with 8000 bytes of text, apres is 1 + 1024 + 8000 + 1000 =
      // 10025 and prevu 1,002,500. Taking the larger count keeps the forecast sensible if the walk
      // yields more scenes than were counted.
      const std::size_t prevu = apres / (ecrites + 1) * std::max(nombre, ecrites + 1);
      // The lower bound at least doubles the capacity, so a low forecast cannot cause many small
      // growths. clamp needs its bounds in order: apres exceeds the capacity here, so twice the
      // capacity stays below 8 * apres.
      corps.reserve(std::clamp(prevu, std::max(apres, 2 * corps.capacity()), std::max(8 * apres, PREVISION_MAX)));
    }
    // The increment follows the test, so the first scene gets no comma, and it must stay after the
    // forecast, which counts this scene as ecrites + 1.
    if (ecrites++ > 0) corps += ',';
    ecrire_scene_json(s, texte, corps);
  }));
  corps += ']';
  return corps;
}

// Takes the array already written by scenes_json and moves it into the reply, sparing a copy of a
// long story.
ReponseHttp repondre_scenes(Resultat<std::string>&& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte(std::move(*r));
}

tl::expected<NouvelleScene, std::string> nouvelle_scene_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  NouvelleScene n;
  n.chapitre_id = c.entier_optionnel<std::int64_t>("chapitre_id");
  n.titre = c.texte("titre");
  // No read is checked on its own; the outcome is known only here, so n must not be used earlier.
  return c.fin(std::move(n));
}

tl::expected<ChangementScene, std::string> scene_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  ChangementScene ch;
  // A reference into ch, so that filling s fills the structure moved out at the end. The plan's
  // version stays beside the scene, not in it.
  Scene& s = ch.scene;
  // The screen sends the plan it read back whole: the version it read it at is required.
  ch.version_plan = c.texte("version_plan");
  s.id = c.entier<std::int64_t>("id");
  s.chapitre_id = c.entier_optionnel<std::int64_t>("chapitre_id");
  s.rang = c.entier<std::int64_t>("rang");
  s.titre = c.texte("titre");
  s.but = c.texte("but");
  s.conflit = c.texte("conflit");
  s.changement = c.texte("changement");
  s.parcours = c.texte_ou("parcours");
  s.opposant = c.texte_ou("opposant");
  s.plan = c.texte_ou("plan");
  s.retournement = c.texte_ou("retournement");
  s.trame = c.texte("trame");
  s.charge = c.entier_ou<std::int8_t>("charge", 0);
  s.texte = c.texte("texte");
  s.objectif_mots = c.entier<std::uint32_t>("objectif_mots");
  s.mots = c.entier_ou<std::uint32_t>("mots", 0);
  return c.fin(std::move(ch));
}

tl::expected<TexteScene, std::string> texte_scene_depuis_json(const json::Json& corps) {
  json::Champs c(corps);
  TexteScene t;
  t.texte = c.texte("texte");
  t.jour = c.texte("jour");
  // The key is looked up first, so a body without "version" is accepted and leaves t.version as it
  // was constructed.
  if (c.brut("version")) t.version = c.texte("version");
  return c.fin(std::move(t));
}

}  // namespace zarn

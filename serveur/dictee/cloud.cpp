/*
 * Turns a clip into text through the engine in force, and keeps the author's key in the vault with
 * its engine in memory. dicter gathers the manga's names, passes them to the engine as hints, then
 * uses the same list to restore their spelling in the reply. Failures become a RefusDictee with an
 * HTTP status and a short code. Storing or erasing a key touches the vault first, then swaps
 * moteur_utilisateur under etat.verrou.
 */
#include "serveur/dictee/cloud.hpp"

#include <set>

#include "serveur/communs/fiches.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "types/casse.hpp"
#include "types/ponctuation_dictee.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::dictee {

namespace {

// Same figure as NOMS_ENVOYES_MAX in the client: raised alone, the extra names would serve
// caler_noms but not be sent as hints.
constexpr std::size_t NOMS_MAX = 100;

// The media type sent on: the header when it reads as an audio type, else audio/webm.
std::string type_media(const std::string* entete) {
  if (!entete || entete->size() < 6 || !entete->starts_with("audio/")) return "audio/webm";
  // The value ends up on a header line of the multipart body, where a CR or LF would start a new
  // line. One byte outside tab and printable ASCII drops the whole header.
  for (unsigned char c : *entete)
    if (!(c == '\t' || (c >= 0x20 && c < 0x7F))) return "audio/webm";
  return *entete;
}

// The text without the characters that are not letters or digits at either end.
std::string_view coeur_alphanumerique(std::string_view w) {
  // debut is the start of the first letter or digit, fin the end of the last, so signs in between
  // stay: "(l'eau)," gives "l'eau". The result points into w, which caler_noms relies on to find
  // its offset.
  std::size_t debut = std::string_view::npos, fin = 0;
  for (std::size_t i = 0; i < w.size();) {
    const std::size_t ici = i;
    if (alphanumerique(utf8::suivant(w, i))) {
      if (debut == std::string_view::npos) debut = ici;
      fin = i;
    }
  }
  if (debut == std::string_view::npos) return {};
  return w.substr(debut, fin - debut);
}

// Empty pieces are kept: "a  b" gives "a", "" and "b", so joining with one space restores the text
// exactly. An empty text gives one empty piece.
std::vector<std::string_view> couper_aux_espaces(std::string_view texte) {
  std::vector<std::string_view> pieces;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = texte.find(' ', debut);
    pieces.push_back(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
    if (fin == std::string_view::npos) return pieces;
    debut = fin + 1;
  }
}

bool blanc_quelque_part(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size();)
    if (blanc_unicode(utf8::suivant(texte, i))) return true;
  return false;
}

}  // namespace

Resultat<std::vector<std::string>> noms_du_manga(Connexion& c, std::int64_t manga_id) {
  std::vector<std::string> candidats;
  for (auto& f : TRY(lister_fiches(c, manga_id))) candidats.push_back(std::move(f.nom));
  {
    EtatPouvoir pouvoir = TRY(charger_etat_pouvoir(c, manga_id));
    for (auto& s : pouvoir.systemes) candidats.push_back(std::move(s.nom));
    for (auto& r : pouvoir.rubriques) candidats.push_back(std::move(r.nom));
    for (auto& f : pouvoir.fiches) candidats.push_back(std::move(f.nom));
    for (auto& t : pouvoir.techniques) candidats.push_back(std::move(t.nom));
  }
  std::vector<std::string> noms;
  std::set<std::string, std::less<>> vus;
  for (auto& nom : candidats) {
    // The limit counts names kept, not candidates read, so blanks and repeats use up no place.
    if (noms.size() == NOMS_MAX) break;
    const std::string_view rogne = retirer_blancs_unicode(nom);
    if (rogne.empty() || utf8::nombre_caracteres(rogne) > NOM_MAX_CARACTERES) continue;
    // The first spelling met wins: after "Kaito", a later " KAITO" is left out.
    if (!vus.insert(minuscules_unicode(rogne)).second) continue;
    // rogne points into nom, so the move comes after its last use. What is kept is the stored
    // form, surrounding spaces included.
    noms.push_back(std::move(nom));
  }
  return noms;
}

std::string caler_noms(std::string texte, const std::vector<std::string>& noms) {
  for (const std::string& nom : noms) {
    const std::string plie = plier_texte(nom);
    if (plie.empty()) continue;
    // k is the number of words in the folded name, so the text is compared k pieces at a time. For
    // "Kaïto Mori" k is 2: in "voici kaito mori," the window "voici kaito" fails, then "kaito
    // mori," matches and becomes "Kaïto Mori,".
    std::size_t k = 1;
    for (char c : plie) k += c == ' ';
    // The pieces are views into texte, which must not change until sortie holds its own copies.
    // Splitting again for each name lets later names see earlier replacements.
    const auto pieces = couper_aux_espaces(texte);
    std::vector<std::string> sortie;
    sortie.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size();) {
      if (pieces.size() - i >= k) {
        std::string w(pieces[i]);
        for (std::size_t j = 1; j < k; ++j) {
          w += ' ';
          w += pieces[i + j];
        }
        const std::string_view coeur = coeur_alphanumerique(w);
        if (!coeur.empty() && coeur != nom && plier_texte(coeur) == plie) {
          // coeur points into w, so its offset is taken before replace, which may move the buffer.
          const std::size_t ou = static_cast<std::size_t>(coeur.data() - w.data());
          w.replace(ou, coeur.size(), nom);
          sortie.push_back(std::move(w));
          // All k pieces are consumed, so a restored name is not compared again in this pass.
          i += k;
          continue;
        }
      }
      sortie.emplace_back(pieces[i]);
      ++i;
    }
    texte = joindre(sortie, " ");
  }
  return texte;
}

tl::expected<std::string, RefusDictee> dicter(const EtatDictee& etat, const BasePartagee& base, DemandeDictee demande) {
  const MoteurDictee moteur = moteur_dictee_actuel(etat);
  // The engine is checked before the clip, so without one the answer is 503 even for a clip that
  // is too short.
  if (!moteur.moteur) return tl::unexpected(RefusDictee{503, etat.adresse_refusee ? "adresse_refusee" : "sans_cle"});
  if (demande.audio.size() < CLIP_MIN) return tl::unexpected(RefusDictee{422, "trop_court"});
  const std::string type = type_media(demande.type_contenu);
  const std::string_view langue = langue_moteur(demande.langue);
  std::vector<std::string> noms;
  // Names are only a help: without a manga, a valid base or a successful read the list stays
  // empty, and caler_noms then returns the text unchanged.
  if (demande.manga && base.valide()) {
    auto lus = avec_base(base, [&](Connexion& c) { return noms_du_manga(c, *demande.manga); });
    if (lus) noms = std::move(*lus);
  }
  // Outside every lock: the service may take up to its whole time-out.
  auto transcrit = moteur.moteur->transcrire(std::move(demande.audio), type, langue, noms);
  if (!transcrit) {
    const Erreur& e = transcrit.error();
    if (e.genre == Erreur::Genre::QuotaAtteint) return tl::unexpected(RefusDictee{429, "quota"});
    if (e.genre == Erreur::Genre::CleAgent) return tl::unexpected(RefusDictee{401, "cle_refusee"});
    if (e.genre == Erreur::Genre::Agent && e.texte == "hors_ligne")
      return tl::unexpected(RefusDictee{502, "hors_ligne"});
    return tl::unexpected(RefusDictee{502, "echec"});
  }
  // Punctuation is applied before the names, since caler_noms sets aside the signs around a word
  // when comparing.
  std::string texte = caler_noms(appliquer_ponctuation_dictee(*transcrit, langue), noms);
  // The trimmed view points into texte, so it is copied to a new string before texte is replaced.
  texte = std::string(retirer_blancs_unicode(texte));
  if (texte.empty()) return tl::unexpected(RefusDictee{422, "vide"});
  return texte;
}

tl::expected<void, RefusDictee> enregistrer_cle_dictee(EtatDictee& etat, std::string_view cle) {
  // No engine could use it: taken, the key would look in force.
  if (etat.adresse_refusee) return tl::unexpected(RefusDictee{503, "adresse_refusee"});
  const std::string_view rognee = retirer_blancs_unicode(cle);
  // The bounds are in bytes, both included. The ends are already trimmed, so a blank found here is
  // inside the key.
  if (rognee.size() < CLE_MIN || rognee.size() > CLE_MAX || blanc_quelque_part(rognee))
    return tl::unexpected(RefusDictee{422, "cle_invalide"});
  // The engine is made before the vault is written and put in force only after, so a failure at
  // either step leaves the previous engine in place.
  TranscripteurPartage moteur = etat.fabrique ? etat.fabrique(rognee) : nullptr;
  if (!moteur) return tl::unexpected(RefusDictee{422, "cle_invalide"});
  if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_COFFRE_DICTEE, rognee))
    return tl::unexpected(RefusDictee{422, "coffre"});
  std::lock_guard l(etat.verrou);
  etat.moteur_utilisateur = std::move(moteur);
  return {};
}

void effacer_cle_dictee(EtatDictee& etat) {
  if (etat.coffre) etat.coffre->effacer_coffre(ENTREE_COFFRE_DICTEE);
  // The lock covers only the swap in memory, not the vault access. The engine is dropped even when
  // there is no vault.
  std::lock_guard l(etat.verrou);
  etat.moteur_utilisateur.reset();
}

json::JsonOrdonne etat_dictee(const EtatDictee& etat, const HubDicteeNative& hub) {
  // Read once, so that "disponible" and "source" describe the same moment.
  const SourceDictee source = moteur_dictee_actuel(etat).source;
  json::JsonOrdonne integre;
  if (const auto& moteur = hub.moteur()) {
    // A null "manque" beside "present" true means nothing is noted as lacking; without a built-in
    // engine the code is always CODE_MOTEUR_ABSENT.
    const auto manque = hub.manque();
    integre["manque"] = manque ? json::JsonOrdonne(std::string(*manque)) : json::JsonOrdonne(nullptr);
    integre["plateforme"] = std::string(moteur->plateforme());
    integre["present"] = true;
  } else {
    integre = {{"manque", CODE_MOTEUR_ABSENT}, {"plateforme", ""}, {"present", false}};
  }
  return {
      {"adresse_refusee", etat.adresse_refusee ? json::JsonOrdonne(*etat.adresse_refusee) : json::JsonOrdonne(nullptr)},
      {"disponible", source != SourceDictee::Aucune},
      {"integre", std::move(integre)},
      {"source", nom_source_dictee(source)}};
}

}  // namespace zarn::dictee

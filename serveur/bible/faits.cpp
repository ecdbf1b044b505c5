/*
 * Turns request bodies into checked values and applies the author's changes to the `fait` table. A
 * body first becomes a NouveauFait or a boolean, with refusals as plain text; the database
 * operations then work on those values. Each change is limited to the given project and ends by
 * reading the facts again, so the answer shows the stored state.
 */
#include "serveur/bible/faits.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/bible/propositions.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr std::size_t TEXTE_FAIT_MAX = 1000;
constexpr std::size_t SOURCE_FAIT_MAX = 120;

}  // namespace

tl::expected<ClasseFait, std::string> lire_classe_fait(std::string_view texte) {
  if (auto classe = valeur_de_cle<ClasseFait>(texte)) return *classe;
  std::string attendues;
  // The expected names come from the same key table as the lookup, so the message follows the
  // enumeration when it changes.
  for (std::string_view c : TableCles<ClasseFait>::cles) {
    if (!attendues.empty()) attendues += ", ";
    attendues += c;
  }
  return tl::unexpected("classe inconnue « " + std::string(texte) + " » : " + attendues + " attendue");
}

tl::expected<NouveauFait, std::string> nouveau_fait_depuis_json(const json::Json& corps) {
  json::Champs champs(corps, {"classe", "texte", "source"});
  NouveauFait f;
  // The class stays a string until the fields have been checked: a malformed body is reported
  // before an unknown class.
  const std::string classe = champs.texte("classe");
  f.texte = champs.texte("texte");
  f.source = champs.texte_ou("source");
  auto lue = champs.fin(std::move(f));
  if (!lue) return lue;
  auto c = lire_classe_fait(classe);
  if (!c) return tl::unexpected(c.error());
  lue->classe = *c;
  return lue;
}

tl::expected<bool, std::string> decision_fait_depuis_json(const json::Json& corps) {
  json::Champs champs(corps, {"oui"});
  const json::Json* oui = champs.requis("oui");
  if (oui && !oui->is_boolean()) champs.refuser("« oui » doit être un booléen");
  // The chained tests keep get<bool> from running on a missing or non-boolean value.
  return champs.fin(oui && oui->is_boolean() && oui->get<bool>());
}

Resultat<FaitsBible> lire_bible(Connexion& c, std::int64_t manga_id) { return lire_faits(c, manga_id); }

Resultat<FaitsBible> ajouter_fait(Connexion& c, std::int64_t manga_id, const NouveauFait& fait) {
  TRY(lire_manga(c, manga_id));
  if (retirer_blancs_unicode(fait.texte).empty()) return Echec(Erreur::refuse("Le fait est vide."));
  // The target is looked up from the whole source, before the stored copy is cut to
  // SOURCE_FAIT_MAX.
  const CibleDesignee cible = TRY(trouver_cible_designee(c, manga_id, fait.source));
  executer_avec(c,
                "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, valide_par_auteur, source, "
                "source_genre, source_id)\n"
                "         VALUES (?1, ?2, 'fait', ?3, 'auteur', 'canon', 1, ?4, ?5, ?6)",
                manga_id, std::string(cle(fait.classe)), couper_texte(fait.texte, TEXTE_FAIT_MAX),
                couper_texte(fait.source, SOURCE_FAIT_MAX), cible.genre, cible.id);
  return lire_faits(c, manga_id);
}

Resultat<FaitsBible> decider_fait(Connexion& c, std::int64_t manga_id, std::int64_t id, bool oui) {
  // The status test sits inside the UPDATE, so a second decision on the same fact changes 0 rows
  // and is answered as not found. A no keeps the row as 'ecarte', and proposer_fait still matches
  // its text, so the agent cannot propose it again.
  const int changees =
      oui ? executer_avec(c,
                          "UPDATE fait SET statut = 'canon', valide_par_auteur = 1\n"
                          "         WHERE id = ?1 AND manga_id = ?2 AND statut = 'propose'",
                          id, manga_id)
          : executer_avec(c, "UPDATE fait SET statut = 'ecarte' WHERE id = ?1 AND manga_id = ?2 AND statut = 'propose'",
                          id, manga_id);
  if (changees == 0) return Echec(Erreur::introuvable());
  return lire_faits(c, manga_id);
}

Resultat<FaitsBible> retirer_fait(Connexion& c, std::int64_t manga_id, std::int64_t id) {
  // The row really goes, so the same text may be proposed again later, unlike after a refusal.
  if (executer_avec(c, "DELETE FROM fait WHERE id = ?1 AND manga_id = ?2", id, manga_id) == 0)
    return Echec(Erreur::introuvable());
  return lire_faits(c, manga_id);
}

}  // namespace zarn

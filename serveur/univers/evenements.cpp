/*
 * Keeps the dated events of a world in lore_evenement. Creating and changing share
 * valider_evenement_lore, which cleans the title and proves that the tied sheet, if there is one,
 * belongs to the same manga. The account and the truth are only cleaned and cut, at the moment
 * they are bound. Each write that succeeds ends by loading the whole world again for the answer.
 */
#include "serveur/univers/evenements.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "serveur/univers/fiche.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn::univers {

namespace {

// Titles have their own limit, above the 120 characters that NOM_MAX allows a name.
constexpr std::size_t TITRE_MAX = 300;

}  // namespace

tl::expected<NouvelEvenement, std::string> lire_nouvel_evenement(const json::Json& j) {
  json::Champs ch(j, {"annee", "titre", "fiche_id", "fin", "recit", "verite"});
  NouvelEvenement e;
  e.annee = ch.entier<std::int64_t>("annee");
  e.titre = ch.texte("titre");
  e.fiche_id = ch.entier_optionnel<std::int64_t>("fiche_id");
  e.fin = ch.entier_optionnel<std::int64_t>("fin");
  e.recit = ch.texte_ou("recit");
  e.verite = ch.texte_ou("verite");
  return nommer_refus(ch.fin(std::move(e)), "NouvelEvenement");
}

Resultat<std::string> valider_evenement_lore(Connexion& c, std::int64_t manga_id, const NouvelEvenement& e) {
  auto titre = nettoyer_champ(e.titre, TITRE_MAX);
  if (titre.empty()) return Echec(Erreur::refuse("Écris ce qui s'est passé."));
  // Called for its refusal alone; the kind it returns is dropped. The event row holds just a sheet
  // id, which says nothing of the sheet's manga, so a sheet of another world has to be stopped
  // here.
  if (e.fiche_id) TRY(genre_de_fiche_lore(c, manga_id, *e.fiche_id));
  return titre;
}

Resultat<Univers> creer_evenement_lore(Connexion& c, std::int64_t manga_id, const NouvelEvenement& e) {
  // A failure here returns before the title is looked at. The change below needs no such call,
  // since its WHERE clause names the manga.
  TRY(lire_manga(c, manga_id));
  const auto titre = TRY(valider_evenement_lore(c, manga_id, e));
  auto& st = c.preparer(
      "INSERT INTO lore_evenement (manga_id, annee, titre, fiche_id, fin, recit, verite) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  st.bind(1, manga_id);
  st.bind(2, e.annee);
  st.bind(3, titre);
  lier(st, 4, e.fiche_id);
  lier(st, 5, e.fin);
  st.bind(6, nettoyer_champ(e.recit, TEXTE_MAX));
  st.bind(7, nettoyer_champ(e.verite, TEXTE_MAX));
  st.exec();
  return charger_univers(c, manga_id);
}

Resultat<Univers> changer_evenement_lore(Connexion& c, std::int64_t manga_id, std::int64_t evenement_id,
                                         const NouvelEvenement& e) {
  // Runs before the event's id is looked up, so an empty title or a foreign sheet is refused even
  // when the event does not exist. The update then replaces all six fields: a missing sheet or
  // last year is not a request to keep the stored one.
  const auto titre = TRY(valider_evenement_lore(c, manga_id, e));
  auto& st = c.preparer(
      "UPDATE lore_evenement SET annee = ?1, titre = ?2, fiche_id = ?3, fin = ?4, recit = ?5, verite = ?6 "
      "WHERE id = ?7 AND manga_id = ?8");
  st.bind(1, e.annee);
  st.bind(2, titre);
  lier(st, 3, e.fiche_id);
  lier(st, 4, e.fin);
  st.bind(5, nettoyer_champ(e.recit, TEXTE_MAX));
  st.bind(6, nettoyer_champ(e.verite, TEXTE_MAX));
  st.bind(7, evenement_id);
  st.bind(8, manga_id);
  if (st.exec() == 0) return Echec(Erreur::introuvable());
  return charger_univers(c, manga_id);
}

Resultat<Univers> retirer_evenement_lore(Connexion& c, std::int64_t manga_id, std::int64_t evenement_id) {
  return retirer_puis_charger(c, "DELETE FROM lore_evenement WHERE id = ?1 AND manga_id = ?2", evenement_id, manga_id);
}

}  // namespace zarn::univers

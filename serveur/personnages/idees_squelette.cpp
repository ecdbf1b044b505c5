/*
 * Attaches ideas, marks and stars to the parts, arcs and chapters of a manga. The SQL statements
 * filter mostly on bare ids, so every public write first goes through a reader that also takes the
 * manga id, and a failure there returns before anything is written. Placing an idea has one path:
 * noter_idee_ici inserts the draft and hands it to placer_idee inside its own transaction, and
 * placer_idee answers with what lire_place_idee reads back. The single and the grouped reads turn
 * the three nullable columns of idee_place into a Place through the same helper.
 */
#include "serveur/personnages/idees_squelette.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/fiches.hpp"
#include "types/casse.hpp"
#include "types/json.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_MARQUE = "UPDATE chapitre SET marque = ?1 WHERE id = ?2";
constexpr const char* SQL_POSE_ETOILE =
    "INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (manga_id, etape) DO UPDATE SET chapitre_id = excluded.chapitre_id";
constexpr const char* SQL_RETIRE_ETOILE = "DELETE FROM etoile WHERE manga_id = ?1 AND etape = ?2";
constexpr const char* SQL_NOTE_IDEE =
    "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (?1, ?2, 'auteur', 'brouillon', ?3)";
constexpr const char* SQL_RETIRE_PLACE = "DELETE FROM idee_place WHERE idee_id = ?1";
// All three columns are rewritten on conflict, so an idea moved from an arc to a chapter loses the
// arc id instead of keeping both.
constexpr const char* SQL_POSE_PLACE =
    "INSERT INTO idee_place (idee_id, partie_id, arc_id, chapitre_id) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (idee_id) DO UPDATE SET partie_id = excluded.partie_id, arc_id = excluded.arc_id, "
    "chapitre_id = excluded.chapitre_id";
constexpr const char* SQL_PLACE = "SELECT partie_id, arc_id, chapitre_id FROM idee_place WHERE idee_id = ?1";
// The LEFT JOIN keeps an idea without a place, with nulls in the last three columns. The ids
// travel as one JSON array in ?2, and IN yields a row once however often its id is repeated:
// [7,3,7] gives 3 then 7.
constexpr const char* SQL_PLACES =
    "SELECT i.id, p.partie_id, p.arc_id, p.chapitre_id FROM idee i LEFT JOIN idee_place p ON p.idee_id = i.id "
    "WHERE i.manga_id = ?1 AND i.id IN (SELECT value FROM json_each(?2)) ORDER BY i.id";

// The place a row of idee_place names; none when the idea has no row.
std::optional<Place> place_de_ligne(EntierNul partie, EntierNul arc, EntierNul chapitre) {
  if (partie) return Place{NiveauPlace::Partie, *partie};
  if (arc) return Place{NiveauPlace::Arc, *arc};
  if (chapitre) return Place{NiveauPlace::Chapitre, *chapitre};
  return std::nullopt;
}

}  // namespace

Resultat<void> marquer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id,
                                std::optional<EtatChapitre> marque) {
  TRY(verifier_niveau(c, manga_id, {NiveauPlace::Chapitre, chapitre_id}));
  auto& st = c.preparer(SQL_MARQUE);
  // bind with only an index writes NULL, which clears the mark.
  if (marque)
    st.bind(1, std::string(cle(*marque)));
  else
    st.bind(1);
  st.bind(2, chapitre_id);
  st.exec();
  return {};
}

Resultat<void> poser_etoile(Connexion& c, std::int64_t manga_id, std::string_view etape,
                            std::optional<std::int64_t> chapitre_id) {
  TRY(lire_manga(c, manga_id));
  // Checked before both branches, so an unknown key is refused for a removal too.
  if (std::ranges::find(ETAPES_ETOILES, etape) == ETAPES_ETOILES.end())
    return Echec(Erreur::refuse("Cette étoile n'existe pas."));
  if (chapitre_id) {
    TRY(verifier_niveau(c, manga_id, {NiveauPlace::Chapitre, *chapitre_id}));
    auto& st = c.preparer(SQL_POSE_ETOILE);
    st.bind(1, manga_id);
    st.bind(2, std::string(etape));
    st.bind(3, *chapitre_id);
    st.exec();
    return {};
  }
  auto& st = c.preparer(SQL_RETIRE_ETOILE);
  st.bind(1, manga_id);
  st.bind(2, std::string(etape));
  st.exec();
  return {};
}

Resultat<std::int64_t> noter_idee_ici(Connexion& c, std::int64_t manga_id, const Place& place, std::string_view texte,
                                      std::optional<std::int64_t> fiche_id) {
  TRY(verifier_niveau(c, manga_id, place));
  const auto propre = retirer_blancs_unicode(texte);
  if (propre.empty()) return Echec(Erreur::refuse("Écris ton idée d'abord."));
  if (fiche_id) TRY(charger_fiche(c, manga_id, *fiche_id));
  TransactionEcriture transaction(c);
  auto& st = c.preparer(SQL_NOTE_IDEE);
  st.bind(1, manga_id);
  st.bind(2, std::string(propre));
  lier(st, 3, fiche_id);
  st.exec();
  // Taken before placer_idee, whose own insert into idee_place can change the connection's last
  // rowid.
  const auto idee_id = c.getLastInsertRowid();
  // A failure here returns without valider, so the idea is not kept without its place.
  TRY(placer_idee(c, manga_id, idee_id, place));
  transaction.valider();
  return idee_id;
}

Resultat<std::optional<Place>> placer_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                           const std::optional<Place>& place) {
  // The removal below filters on the idea id alone, so the manga id is checked only through this
  // read.
  const auto statut = TRY(lire_statut_idee(c, manga_id, idee_id));
  if (!place) {
    auto& st = c.preparer(SQL_RETIRE_PLACE);
    st.bind(1, idee_id);
    st.exec();
    return std::optional<Place>();
  }
  if (statut == cle(StatutIdee::Propose) || statut == cle(StatutIdee::Ecarte))
    return Echec(Erreur::refuse("Garde d'abord cette idée avant de la ranger dans l'histoire."));
  TRY(verifier_niveau(c, manga_id, *place));
  auto& st = c.preparer(SQL_POSE_PLACE);
  st.bind(1, idee_id);
  st.bind(2);
  st.bind(3);
  st.bind(4);
  // The level's numeric value picks the column: Partie must be 0, Arc 1 and Chapitre 2 to match
  // partie_id, arc_id and chapitre_id at parameters 2, 3 and 4. The two others keep the null just
  // bound.
  st.bind(2 + static_cast<int>(place->niveau), place->id);
  st.exec();
  return lire_place_idee(c, manga_id, idee_id);
}

Resultat<std::optional<Place>> lire_place_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  TRY(lire_statut_idee(c, manga_id, idee_id));
  auto& st = c.preparer(SQL_PLACE);
  const RemiseAZero raz(st);
  st.bind(1, idee_id);
  if (!st.executeStep()) return std::optional<Place>();
  const auto [partie, arc, chapitre] = TRY(lire_ligne<EntierNul, EntierNul, EntierNul>(st));
  return place_de_ligne(partie, arc, chapitre);
}

void champs_json(EcrivainJson& e, const PlaceDeLIdee& p) {
  e("idee", p.idee);
  e("place", p.place);
}

Resultat<std::vector<PlaceDeLIdee>> lire_places_idees(Connexion& c, std::int64_t manga_id,
                                                      std::span<const std::int64_t> idees) {
  TRY(lire_manga(c, manga_id));
  std::vector<PlaceDeLIdee> places;
  // Tested after the manga, so an empty list for a missing manga still fails.
  if (idees.empty()) return places;
  auto& st = c.preparer(SQL_PLACES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, json::ecrire(json::Json(std::vector<std::int64_t>(idees.begin(), idees.end()))));
  while (st.executeStep()) {
    const auto [idee, partie, arc, chapitre] = TRY(lire_ligne<std::int64_t, EntierNul, EntierNul, EntierNul>(st));
    places.push_back({idee, place_de_ligne(partie, arc, chapitre)});
  }
  return places;
}

std::string message_erreur_base(const Erreur& erreur_base) { return message_erreur(erreur_base).message; }

}  // namespace zarn

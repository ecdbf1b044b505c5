/*
 * Deletes one row of the kind asked for, then clears the mentions of its id inside the stored data
 * of the same system's techniques and users. The DELETE comes first because its RETURNING gives
 * the system whose rows have to be scanned. Both steps run under one PointDeReprise, validated
 * only after the rewrites, and the power state is loaded last.
 */
#include "serveur/pouvoir/retrait.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/chargement.hpp"

namespace zarn {

namespace {

// A name's position is the rang that lire_valeur receives below, 0 for genre and 1 for id, so the
// two must change together.
constexpr std::array<std::string_view, 2> CHAMPS_RETRAIT{"genre", "id"};
constexpr json::FormeEnregistrement FORME_RETRAIT{"Retrait", CHAMPS_RETRAIT, 0b11};

// The ownership check and the deletion are one statement; it gives the element's system.
constexpr std::array<const char*, 4> SQL_RETIRER{
    "DELETE FROM pouvoir_branche WHERE id = ?1\n"
    "AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = ?2) RETURNING systeme_id",
    "DELETE FROM pouvoir_technique WHERE id = ?1\n"
    "AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = ?2) RETURNING systeme_id",
    "DELETE FROM pouvoir_utilisateur WHERE id = ?1\n"
    "AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = ?2) RETURNING systeme_id",
    "DELETE FROM pouvoir_regle WHERE id = ?1\n"
    "AND systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = ?2) RETURNING systeme_id"};

constexpr const char* SQL_TECHNIQUES = "SELECT id, donnees FROM pouvoir_technique WHERE systeme_id = ?1";
constexpr const char* SQL_UTILISATEURS = "SELECT id, fiche_id, donnees FROM pouvoir_utilisateur WHERE systeme_id = ?1";
constexpr const char* SQL_TECHNIQUE_DONNEES = "UPDATE pouvoir_technique SET donnees = ?1 WHERE id = ?2";
constexpr const char* SQL_UTILISATEUR_DONNEES = "UPDATE pouvoir_utilisateur SET donnees = ?1 WHERE id = ?2";

// Both UPDATE statements take the data as ?1 and the id as ?2, which lets techniques and users
// share this helper.
void reecrire(Connexion& c, const char* sql, std::int64_t id, const Element& element) {
  executer_avec(c, sql, donnees_element(element), id);
}

// The rows that name the removed branch or technique, rewritten without it.
Resultat<void> oublier_reference(Connexion& c, GenreElementPouvoir genre, std::int64_t id, std::int64_t systeme_id) {
  // A branch can be named by techniques and by users, so this case goes on to the second scan
  // below. The rows are collected first and written after the loop, so the table is not updated
  // while it is still being read.
  if (genre == GenreElementPouvoir::Branche) {
    std::vector<Technique> techniques;
    auto& st = c.preparer(SQL_TECHNIQUES);
    const RemiseAZero raz(st);
    st.bind(1, systeme_id);
    while (st.executeStep()) {
      const auto [technique_id, donnees] = TRY(lire_ligne<std::int64_t, std::string_view>(st));
      auto t = technique_depuis_ligne(technique_id, systeme_id, donnees);
      if (t.branche_id == id) techniques.push_back(std::move(t));
    }
    for (auto& t : techniques) {
      t.branche_id.reset();
      reecrire(c, SQL_TECHNIQUE_DONNEES, t.id, t);
    }
  }
  // Rules and user links end here with no row rewritten.
  if (genre != GenreElementPouvoir::Branche && genre != GenreElementPouvoir::Technique) return {};
  std::vector<Utilisateur> utilisateurs;
  auto& st = c.preparer(SQL_UTILISATEURS);
  const RemiseAZero raz(st);
  st.bind(1, systeme_id);
  while (st.executeStep()) {
    const auto [utilisateur_id, fiche_id, donnees] = TRY(lire_ligne<std::int64_t, std::int64_t, std::string_view>(st));
    auto u = utilisateur_depuis_ligne(utilisateur_id, systeme_id, fiche_id, donnees);
    // The size tells whether the erase found anything: removing technique 22 from [22, 23] goes
    // from 2 to 1 and the user is rewritten, while a user with [23] keeps its row untouched.
    const auto avant = u.techniques.size();
    if (genre == GenreElementPouvoir::Technique) std::erase(u.techniques, id);
    // The kind is tested along with the id because branches and techniques are numbered in
    // separate tables, so a technique may have the same id as a branch.
    const bool branche = genre == GenreElementPouvoir::Branche && u.branche_id == id;
    if (branche) u.branche_id.reset();
    if (branche || u.techniques.size() != avant) utilisateurs.push_back(std::move(u));
  }
  for (auto& u : utilisateurs) reecrire(c, SQL_UTILISATEUR_DONNEES, u.id, u);
  return {};
}

}  // namespace

json::Lu lire_valeur(const json::JsonOrdonne& valeur, RetraitPouvoir& r) {
  return json::lire_enregistrement(valeur, FORME_RETRAIT, [&](std::size_t rang, const json::JsonOrdonne& v) {
    return rang == 0 ? json::lire_cle_exacte(v, r.genre) : json::lire_valeur(v, r.id);
  });
}

Resultat<EtatPouvoir> retirer_element(Connexion& c, std::int64_t manga_id, const RetraitPouvoir& retrait) {
  PointDeReprise point(c);
  // The enumerator's value is the index, so SQL_RETIRER must keep the order of
  // GenreElementPouvoir.
  auto& st = c.preparer(SQL_RETIRER[static_cast<std::size_t>(retrait.genre)]);
  const RemiseAZero raz(st);
  st.bind(1, retrait.id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  const auto systeme_id = TRY(lire_ligne_seule<std::int64_t>(st));
  // Steps the DELETE to its end, so that it is finished before the rewrites and the validation of
  // the savepoint.
  while (st.executeStep()) {
  }
  TRY(oublier_reference(c, retrait.genre, retrait.id, systeme_id));
  point.valider();
  return charger_etat_pouvoir(c, manga_id);
}

}  // namespace zarn

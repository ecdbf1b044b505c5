/*
 * Guards and small queries shared by the code that edits a manga's power systems. An id is looked
 * up together with the manga it must belong to, so a row of another manga gets the same answer as
 * a missing one. Counts, next rangs and reordering start from a TableArbre value, which picks
 * prepared SQL from a constant table. Counting and reordering do not look at the manga, so the
 * caller must have checked the system or row first.
 */
#include "serveur/pouvoir/verifications.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_SYSTEME = "SELECT 1 FROM pouvoir_systeme WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_FICHE = "SELECT 1 FROM fiche WHERE id = ?1 AND manga_id = ?2";

// One constant statement per table, in the order of TableArbre.
struct SqlTable {
  const char* systeme_de;
  const char* compter;
  const char* rang_suivant;
  const char* poser_rang;
};
// A table name cannot be a bound parameter in SQL, hence a full set of statements per table. The
// rows carry only a systeme_id, so systeme_de joins pouvoir_systeme to reach the manga.
constexpr std::array<SqlTable, 3> SQL_TABLES{{
    {"SELECT t.systeme_id FROM pouvoir_rubrique t JOIN pouvoir_systeme s ON s.id = t.systeme_id\n"
     "WHERE t.id = ?1 AND s.manga_id = ?2",
     "SELECT COUNT(*) FROM pouvoir_rubrique WHERE systeme_id = ?1",
     "SELECT COALESCE(MAX(rang), -1) + 1 FROM pouvoir_rubrique WHERE systeme_id = ?1",
     "UPDATE pouvoir_rubrique SET rang = ?1 WHERE id = ?2"},
    {"SELECT t.systeme_id FROM pouvoir_fiche t JOIN pouvoir_systeme s ON s.id = t.systeme_id\n"
     "WHERE t.id = ?1 AND s.manga_id = ?2",
     "SELECT COUNT(*) FROM pouvoir_fiche WHERE systeme_id = ?1",
     "SELECT COALESCE(MAX(rang), -1) + 1 FROM pouvoir_fiche WHERE systeme_id = ?1",
     "UPDATE pouvoir_fiche SET rang = ?1 WHERE id = ?2"},
    {"SELECT t.systeme_id FROM pouvoir_champ t JOIN pouvoir_systeme s ON s.id = t.systeme_id\n"
     "WHERE t.id = ?1 AND s.manga_id = ?2",
     "SELECT COUNT(*) FROM pouvoir_champ WHERE systeme_id = ?1",
     "SELECT COALESCE(MAX(rang), -1) + 1 FROM pouvoir_champ WHERE systeme_id = ?1",
     "UPDATE pouvoir_champ SET rang = ?1 WHERE id = ?2"},
}};

// The enum value is the index: a new TableArbre value needs its entry at the same place in
// SQL_TABLES.
const SqlTable& sql_de(TableArbre table) { return SQL_TABLES[static_cast<std::size_t>(table)]; }

// Only for aggregate queries, which give one row even when no row matches; that is why the result
// of executeStep is not tested. For an empty system COUNT gives 0, and MAX gives null, so the next
// rang is -1 + 1 = 0.
Resultat<std::int64_t> un_entier(Connexion& c, const char* sql, std::int64_t systeme_id) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, systeme_id);
  st.executeStep();
  const auto n = TRY(lire_ligne_seule<std::int64_t>(st));
  return n;
}

}  // namespace

Resultat<void> verifier_systeme(Connexion& c, std::int64_t manga_id, std::int64_t systeme_id) {
  if (!ligne_existe(c, SQL_SYSTEME, systeme_id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

Resultat<std::int64_t> systeme_de(Connexion& c, std::int64_t manga_id, TableArbre table, std::int64_t id) {
  auto& st = c.preparer(sql_de(table).systeme_de);
  const RemiseAZero raz(st);
  st.bind(1, id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  const auto systeme = TRY(lire_ligne_seule<std::int64_t>(st));
  return systeme;
}

Resultat<void> verifier_fiche_du_manga(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  if (!ligne_existe(c, SQL_FICHE, fiche_id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

Resultat<std::string> nom_requis_pouvoir(std::string_view texte, std::string_view libelle) {
  auto nom = nettoyer_champ(texte, NOM_POUVOIR_MAX);
  if (nom.empty()) return Echec(Erreur::refuse("Donne un nom à " + std::string(libelle) + "."));
  return nom;
}

Resultat<std::int64_t> compter_par_systeme(Connexion& c, TableArbre table, std::int64_t systeme_id) {
  return un_entier(c, sql_de(table).compter, systeme_id);
}

Resultat<std::int64_t> rang_suivant(Connexion& c, TableArbre table, std::int64_t systeme_id) {
  return un_entier(c, sql_de(table).rang_suivant, systeme_id);
}

void ranger_a_la_position(Connexion& c, TableArbre table, std::vector<std::int64_t> autres, std::int64_t id,
                          std::optional<std::uint64_t> position) {
  // Clamped before any cast: a position may be any unsigned 64-bit value.
  const auto rang = std::min<std::uint64_t>(position.value_or(autres.size()), autres.size());
  // With others 10, 11, 12, id 7 and position 1, the list becomes 10, 7, 11, 12 with rangs 0 to 3.
  // Position 9 is clamped to 3 and puts 7 last. The list must not already hold the id, or it would
  // be ranked twice.
  autres.insert(autres.begin() + static_cast<std::ptrdiff_t>(rang), id);
  auto& st = c.preparer(sql_de(table).poser_rang);
  for (std::size_t i = 0; i < autres.size(); ++i) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    st.reset();
    st.bind(1, static_cast<std::int64_t>(i));
    st.bind(2, autres[i]);
    st.exec();
  }
}

}  // namespace zarn

#include "serveur/idees/comptes.hpp"

#include <algorithm>

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

// Every statement below is data definition or a write to the temporary schema only: filling the
// counts adds nothing to the connection's change count (the exit copy is made only when that
// count moved), and the triggers write only when an idea is written anyway.
constexpr const char* SQL_PRESENTS =
    "SELECT count(*) FROM temp.sqlite_schema WHERE name IN ('zarn_compte_idee', 'zarn_compte_idee_cle',\n"
    "  'zarn_compte_version', 'zarn_compte_idee_i', 'zarn_compte_idee_d', 'zarn_compte_idee_u')";
constexpr std::int64_t PRESENTS = 6;
constexpr const char* SQL_VERSION_BASE = "PRAGMA main.data_version";
constexpr const char* SQL_VERSION_COMPTES = "SELECT v FROM temp.zarn_compte_version";
constexpr const char* SQL_JETER =
    "DROP TRIGGER IF EXISTS temp.zarn_compte_idee_i;\n"
    "DROP TRIGGER IF EXISTS temp.zarn_compte_idee_d;\n"
    "DROP TRIGGER IF EXISTS temp.zarn_compte_idee_u;\n"
    "DROP TABLE IF EXISTS temp.zarn_compte_idee;\n"
    "DROP TABLE IF EXISTS temp.zarn_compte_version;\n";
// Every project at once from the covering index, in one pass without sorting.
constexpr const char* SQL_REMPLIR =
    "CREATE TEMP TABLE zarn_compte_idee AS\n"
    "  SELECT manga_id, statut, count(*) AS n, count(fiche_id) AS rangees FROM main.idee\n"
    "  GROUP BY manga_id, statut;\n"
    "CREATE UNIQUE INDEX temp.zarn_compte_idee_cle ON zarn_compte_idee (manga_id, statut);\n";
#define AJOUTER(ligne)                                            \
  "INSERT INTO zarn_compte_idee (manga_id, statut, n, rangees)\n" \
  "  VALUES (" ligne ".manga_id, " ligne ".statut, 1, " ligne     \
  ".fiche_id IS NOT NULL)\n"                                      \
  "  ON CONFLICT (manga_id, statut) DO UPDATE SET n = n + 1, rangees = rangees + excluded.rangees;\n"
#define RETIRER(ligne)                                                 \
  "UPDATE zarn_compte_idee SET n = n - 1, rangees = rangees - (" ligne \
  ".fiche_id IS NOT NULL)\n"                                           \
  "  WHERE manga_id = " ligne ".manga_id AND statut = " ligne ".statut;\n"
// Cascades (a project or a sheet deleted) and replaced rows fire these too: foreign keys and
// recursive triggers are on for every connection.
constexpr const char* SQL_DECLENCHEURS =
    "CREATE TEMP TRIGGER zarn_compte_idee_i AFTER INSERT ON main.idee BEGIN\n" AJOUTER("NEW") "END;\n"
    "CREATE TEMP TRIGGER zarn_compte_idee_d AFTER DELETE ON main.idee BEGIN\n" RETIRER("OLD") "END;\n"
    "CREATE TEMP TRIGGER zarn_compte_idee_u AFTER UPDATE OF manga_id, statut, fiche_id ON main.idee\n"
    "WHEN OLD.manga_id IS NOT NEW.manga_id OR OLD.statut IS NOT NEW.statut\n"
    "  OR (OLD.fiche_id IS NULL) != (NEW.fiche_id IS NULL) BEGIN\n" RETIRER("OLD") AJOUTER("NEW") "END;\n";
#undef RETIRER
#undef AJOUTER
constexpr const char* SQL_COMPTES = "SELECT statut, n, rangees FROM temp.zarn_compte_idee WHERE manga_id = ?1";
// The same counts read from the file, while the kept ones cannot be built.
constexpr const char* SQL_COMPTES_FICHIER =
    "SELECT statut, count(*), count(fiche_id) FROM main.idee WHERE manga_id = ?1 GROUP BY statut";

// Whether the kept counts are those of the file as this connection sees it: built here when
// missing (first use, a table of ideas recreated) or when another connection committed since they
// were built; false when they cannot be built now (a statement of the caller is under way).
Resultat<bool> comptes_a_jour(Connexion& c) {
  const std::int64_t version = entier_seul(c, SQL_VERSION_BASE);
  if (entier_seul(c, SQL_PRESENTS) == PRESENTS && entier_seul(c, SQL_VERSION_COMPTES) == version) return true;
  if (instruction_en_cours(c)) return false;
  // The version is read before the counts: a commit from elsewhere in between makes the next
  // call build them again, never keeps a count that misses it. All or nothing: never a trigger
  // without its table.
  c.exec("SAVEPOINT zarn_comptes");
  try {
    c.exec(SQL_JETER);
    c.exec(SQL_REMPLIR);
    c.exec("CREATE TEMP TABLE zarn_compte_version AS SELECT " + std::to_string(version) + " AS v");
    c.exec(SQL_DECLENCHEURS);
    c.exec("RELEASE zarn_comptes");
  } catch (const SQLite::Exception& e) {
    c.exec("ROLLBACK TO zarn_comptes");
    c.exec("RELEASE zarn_comptes");
    return Echec(erreur_sql(e));
  }
  return true;
}

}  // namespace

std::int64_t ComptesIdees::total(std::initializer_list<std::string_view> quels, bool rangees_seules) const {
  std::int64_t n = 0;
  for (const Statut& s : statuts)
    if (std::find(quels.begin(), quels.end(), s.statut) != quels.end()) n += rangees_seules ? s.rangees : s.idees;
  return n;
}

Resultat<ComptesIdees> comptes_idees(Connexion& c, std::int64_t manga_id) {
  const bool gardes = TRY(comptes_a_jour(c));
  ComptesIdees comptes;
  auto& st = c.preparer(gardes ? SQL_COMPTES : SQL_COMPTES_FICHIER);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [statut, n, rangees] = TRY((lire_ligne<std::string, std::int64_t, std::int64_t>(st)));
    comptes.statuts.push_back({std::move(statut), n, rangees});
  }
  return comptes;
}

}  // namespace zarn

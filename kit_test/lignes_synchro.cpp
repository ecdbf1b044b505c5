/*
 * Walks two lists of table names and, for each table, follows its registrations in synchro_ligne
 * to the rows they point to, turning each row's columns into text. The overload taking a path
 * opens the database and hands its connection to the other. Problems are recorded as test failures
 * and the walk goes on with the next table, so a result can be partial.
 */
#include "kit_test/lignes_synchro.hpp"

#include <gtest/gtest.h>

#include <span>

#include "noyau/base/ligne.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/lecture_ligne.hpp"

namespace zarn::test {

LignesSynchro lignes_synchronisees(Connexion& c) {
  LignesSynchro tout;
  synchro::CacheDescriptions cache;
  for (const auto& liste :
       {std::span<const std::string_view>(TABLES_013), std::span<const std::string_view>(TABLES_028)})
    for (std::string_view table : liste) {
      auto d = synchro::decrire_table(cache, c, table);
      if (!d) {
        ADD_FAILURE() << table << " : " << debug_erreur(d.error());
        continue;
      }
      auto& lignes = tout[std::string(table)];
      SQLite::Statement st(
          c, "SELECT uuid, rowid_local FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local IS NOT NULL");
      st.bind(1, std::string(table));
      while (st.executeStep()) {
        auto ligne = lire_ligne<std::string, std::int64_t>(st);
        if (!ligne) {
          ADD_FAILURE() << table << " : " << debug_erreur(ligne.error());
          break;
        }
        auto& [uuid, rowid] = *ligne;
        auto colonnes = synchro::lire_colonnes(c, **d, rowid);
        // The leading fields are the same constants for every row, so only the columns can make
        // two texts differ. A registration that yields no columns still takes an entry.
        lignes[uuid] = colonnes && *colonnes ? synchro::ecrire_changement({"", "", "", false, **colonnes}) : "absente";
      }
      SQLite::Statement compte(c, "SELECT count(*) FROM \"" + std::string(table) + "\"");
      compte.executeStep();
      // Two registrations for three rows give 2 against 3 and fail.
      EXPECT_EQ(static_cast<std::int64_t>(lignes.size()), compte.getColumn(0).getInt64())
          << table << " : des lignes sans inscription";
      // operator[] created the entry above; an empty table leaves no key.
      if (lignes.empty()) tout.erase(std::string(table));
    }
  return tout;
}

LignesSynchro lignes_synchronisees(const std::filesystem::path& fichier) {
  auto c = ouvrir_connexion(fichier);
  if (!c) {
    ADD_FAILURE() << fichier << " : " << debug_erreur(c.error());
    return {};
  }
  return lignes_synchronisees(**c);
}

}  // namespace zarn::test

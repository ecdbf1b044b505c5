/*
 * Builds and runs the SQL that makes a table's changes visible to synchronisation. For each table
 * it first registers the rows already present in synchro_ligne, then creates three triggers that
 * keep that register in step with inserts, updates and deletes. A register entry ties a lasting
 * random uuid to the row's current local rowid and carries a dirty flag, a deletion flag and a
 * change time. The triggers consult synchro_pause each time they fire, so changes made during a
 * pause are still tracked but not marked for sending. The synchro_ligne table and the listed
 * tables must exist before installation.
 */
#include "noyau/base/synchro_declencheurs.hpp"

#include <string>

#include "noyau/base/sql_texte.hpp"

namespace zarn {

namespace {

// Expects a row holding 0 or 1. With an empty synchro_pause the subquery gives NULL, and so do 1 -
// NULL and MAX(sale, NULL).
constexpr std::string_view PAUSE = "(SELECT actif FROM synchro_pause)";
// Julian day 2440587.5 is the Unix epoch and a day has 86400000 ms, so day 2440588.5 gives
// 86400000.
constexpr std::string_view MAINTENANT_MS = "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)";

std::string lot(std::string_view table) {
  const std::string t = identifiant_sql(table);
  // The table name is needed in two forms: quoted as an identifier to attach the triggers, and as
  // a string value to match table_nom.
  const std::string nom = litteral_sql(table);
  const std::string pause(PAUSE);
  const std::string ms(MAINTENANT_MS);
  // With the pause at 0, sale becomes 1 and the time is renewed. With the pause at 1, MAX(sale, 0)
  // keeps an earlier unsent change marked and its time stays as it was.
  const std::string marque = "sale = MAX(sale, 1 - " + pause + "), modifie_ms = CASE WHEN " + pause + " = 0 THEN " +
                             ms + " ELSE modifie_ms END";
  // For the table scene and the suffix _ajout this gives "synchro_scene_ajout". The names are
  // fixed per table, so installing twice without dropping them first fails on CREATE TRIGGER.
  auto declencheur = [&](std::string_view suffixe) {
    return identifiant_sql("synchro_" + std::string(table) + std::string(suffixe));
  };
  std::string sql;
  // Rows older than the triggers start dirty whatever the pause says, since nothing has recorded
  // them yet. Sixteen random bytes give a uuid of 32 lowercase hex digits, without dashes.
  sql += "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms) SELECT " + nom +
         ", lower(hex(randomblob(16))), rowid, 1, " + ms + " FROM " + t + ";\n";
  // The register may still hold an entry for this rowid: INSERT OR REPLACE removes the old row
  // without firing delete triggers unless recursive_triggers is on. That entry is first turned
  // into a deletion; otherwise two uuids would claim the same rowid and later updates would touch
  // both. The new row then gets its own uuid, dirty unless paused.
  sql += "CREATE TRIGGER " + declencheur("_ajout") + " AFTER INSERT ON " + t + " BEGIN\n" +
         "  UPDATE synchro_ligne SET rowid_local = NULL, efface = 1, " + marque + "\n" + "   WHERE table_nom = " + nom +
         " AND rowid_local = new.rowid;\n" +
         "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)\n" + "   VALUES (" + nom +
         ", lower(hex(randomblob(16))), new.rowid, 1 - " + pause + ", " + ms + ");\n" + "END;\n";
  // Matching on old.rowid and storing new.rowid keeps the uuid when the integer key itself
  // changes: a row moved from 7 to 9 remains the same row for synchronisation.
  sql += "CREATE TRIGGER " + declencheur("_change") + " AFTER UPDATE ON " + t + " BEGIN\n" +
         "  UPDATE synchro_ligne SET rowid_local = new.rowid, " + marque + "\n" + "   WHERE table_nom = " + nom +
         " AND rowid_local = old.rowid;\n" + "END;\n";
  // The entry stays behind as the record of the deletion, since the row itself can no longer
  // report it. Clearing rowid_local lets SQLite reuse the number without the new row matching the
  // old entry.
  sql += "CREATE TRIGGER " + declencheur("_retrait") + " AFTER DELETE ON " + t + " BEGIN\n" +
         "  UPDATE synchro_ligne SET rowid_local = NULL, efface = 1, " + marque + "\n" + "   WHERE table_nom = " + nom +
         " AND rowid_local = old.rowid;\n" + "END;\n";
  return sql;
}

}  // namespace

// Meant to run once per table, as a second pass would register the same rows under new uuids. An
// empty list does nothing and succeeds. The value returned here is always success.
Resultat<void> installer_declencheurs(Connexion& c, std::span<const std::string_view> tables) {
  // Runs inside the migration runner, which maps SQLite's failures.
  for (auto t : tables) c.exec(lot(t));
  return {};
}

}  // namespace zarn

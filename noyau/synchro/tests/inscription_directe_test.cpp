// A received new row registered at once: the insert triggers' temporary copies, what they give
// which row, and the schema's triggers back after the transaction, whatever its end.
#include <gtest/gtest.h>

#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/synchro/inscription_directe.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

// Compares the rewritten SQL character for character. The first case is the only shape accepted;
// the others vary the header, the body or the uuid expression, and must yield nothing rather than
// an approximate copy.
TEST(CopieInscription, FormesConnuesEtRefusees) {
  // The dirty flag is computed from the pause: with actif at 1 the row is registered with sale 1 -
  // 1 = 0, with actif at 0 it gets 1 and waits for collection.
  const std::string corps =
      "BEGIN\n"
      "  UPDATE synchro_ligne SET rowid_local = NULL, efface = 1 WHERE table_nom = 'arc' AND rowid_local = new.rowid;\n"
      "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)\n"
      "   VALUES ('arc', lower(hex(randomblob(16))), new.rowid, 1 - (SELECT actif FROM synchro_pause), 7);\n"
      "END";
  // The UPDATE that retires an older registration of the same rowid is carried over untouched.
  // Only the header and the registration change: hlc joins the columns, and synchro_attendue is
  // asked for the uuid (last argument 0) and the clock (1). A NULL answer falls back to a random
  // uuid, while the clock has no fallback and stays NULL.
  const std::string copie =
      "CREATE TEMP TRIGGER \"direct_synchro_arc_ajout\" AFTER INSERT ON main.\"arc\" BEGIN\n"
      "  UPDATE synchro_ligne SET rowid_local = NULL, efface = 1 WHERE table_nom = 'arc' AND rowid_local = new.rowid;\n"
      "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, hlc, sale, modifie_ms)\n"
      "   VALUES ('arc', coalesce(synchro_attendue('arc', new.rowid, 0), lower(hex(randomblob(16)))), new.rowid, "
      "synchro_attendue('arc', new.rowid, 1), 1 - (SELECT actif FROM synchro_pause), 7);\n"
      "END";
  struct Cas {
    const char* cas;
    std::string table;
    std::string sql;
    // Empty when the trigger's text must be refused.
    std::optional<std::string> copie;
  };
  const Cas cas[] = {
      {"forme du schéma", "arc", "CREATE TRIGGER \"synchro_arc_ajout\" AFTER INSERT ON \"arc\" " + corps, copie},
      {"autre table dans l'en-tête", "arc", "CREATE TRIGGER \"synchro_arc_ajout\" AFTER INSERT ON \"fiche\" " + corps,
       std::nullopt},
      {"avant l'ajout", "arc", "CREATE TRIGGER \"synchro_arc_ajout\" BEFORE INSERT ON \"arc\" " + corps, std::nullopt},
      {"nom sans guillemets", "arc", "CREATE TRIGGER synchro_arc_ajout AFTER INSERT ON \"arc\" " + corps, std::nullopt},
      {"inscription d'une autre table", "fiche",
       "CREATE TRIGGER \"synchro_fiche_ajout\" AFTER INSERT ON \"fiche\" " + corps, std::nullopt},
      {"deux inscriptions", "arc",
       "CREATE TRIGGER \"synchro_arc_ajout\" AFTER INSERT ON \"arc\" BEGIN\n"
       "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)\n"
       "   VALUES ('arc', lower(hex(randomblob(16))), new.rowid, 0, 7);\n"
       "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)\n"
       "   VALUES ('arc', lower(hex(randomblob(16))), new.rowid, 0, 7);\n"
       "END",
       std::nullopt},
      {"uuid d'une autre forme", "arc",
       "CREATE TRIGGER \"synchro_arc_ajout\" AFTER INSERT ON \"arc\" BEGIN\n"
       "  INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)\n"
       "   VALUES ('arc', hex(randomblob(16)), new.rowid, 0, 7);\n"
       "END",
       std::nullopt},
  };
  // The trigger's name is built from the table, so in the 'fiche' case name and header agree and
  // only the 'arc' inside the body is at odds.
  for (const auto& c : cas)
    EXPECT_EQ(copie_inscription("synchro_" + c.table + "_ajout", c.table, c.sql), c.copie) << c.cas;
}

struct InscriptionDirecte : test::BaseSynchro {
  std::vector<std::string> declencheurs() {
    // Name and full SQL are compared, so a trigger put back with a different text would fail as
    // surely as a missing one. Sorting by name makes the order of re-creation irrelevant.
    return test::colonne(*c, "SELECT name || ' ' || sql FROM sqlite_schema WHERE type = 'trigger' ORDER BY name");
  }
  // uuid | hlc | sale of a row's registration.
  std::string inscription(const std::string& table, std::int64_t rowid) {
    // Joining NULL with || would make the whole string NULL, so a missing clock is written as a
    // dash.
    return t("SELECT uuid || '|' || ifnull(hlc, '-') || '|' || sale FROM synchro_ligne WHERE table_nom = '" + table +
             "' AND rowid_local = " + std::to_string(rowid));
  }
  // True for a registration that took no awaited identity: 32 lowercase hex digits (16 random
  // bytes), then the four characters of no clock and not dirty, 36 in all.
  static bool hasard(const std::string& ligne) {
    return ligne.size() == 36 && ligne.substr(0, 32).find_first_not_of("0123456789abcdef") == std::string::npos &&
           ligne.substr(32) == "|-|0";
  }
};

TEST_F(InscriptionDirecte, LaPremiereLigneDeLaTablePrendLIdentiteLesAutresUnUuidAuHasard) {
  const auto avant = declencheurs();
  c->exec("BEGIN IMMEDIATE");
  // With the pause on, the rows inserted below are registered with sale 0, which the expected
  // strings rely on.
  ASSERT_TRUE(pause_synchro(*c, true));
  auto inscriptions = inscrire_directement(*c);
  ASSERT_TRUE(inscriptions) << inscriptions.error().texte;
  ASSERT_NE(inscriptions->attendue, nullptr);
  // Every synchronised table's insert trigger has its copy: none is left in the schema.
  EXPECT_EQ(inscriptions->declencheurs.size(), TABLES_013.size() + TABLES_028.size());
  // An underscore matches any character in LIKE, hence the escape.
  EXPECT_EQ(n("SELECT count(*) FROM temp.sqlite_schema WHERE type = 'trigger' AND name LIKE 'direct\\_%' ESCAPE '\\'"),
            static_cast<std::int64_t>(TABLES_013.size() + TABLES_028.size()));
  EXPECT_EQ(n("SELECT count(*) FROM main.sqlite_schema WHERE type = 'trigger' AND name LIKE '%\\_ajout' ESCAPE '\\' "
              "AND name LIKE 'synchro\\_%' ESCAPE '\\'"),
            0);

  // Kept as a reference: the triggers' function consults this same object, so changing it between
  // two inserts changes what the next row is given.
  auto& a = *inscriptions->attendue;
  a = {true, "idee", "u-idee", "0000000000000009-000000-b", std::nullopt};
  // Two rows of the table in one statement: the first one takes it.
  c->exec(
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (5, 1, 'a', 'auteur', 'carnet'), "
      "(6, 1, 'b', 'auteur', 'carnet')");
  EXPECT_EQ(inscription("idee", 5), "u-idee|0000000000000009-000000-b|0");
  EXPECT_TRUE(hasard(inscription("idee", 6))) << inscription("idee", 6);
  // The rowid that took the identity is remembered. Row 5's trigger asks twice, for uuid and
  // clock, and must be answered both times, while row 6 must get nothing.
  EXPECT_EQ(a.prise, 5);
  // Another table's row while it waits: registered as usual.
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (3, 1, 'personnage', 'Aki')");
  EXPECT_TRUE(hasard(inscription("fiche", 3))) << inscription("fiche", 3);
  // Once inactive, nothing is handed out, even to a row of the awaited table.
  a.active = false;
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (7, 1, 'c', 'auteur', 'carnet')");
  EXPECT_TRUE(hasard(inscription("idee", 7))) << inscription("idee", 7);

  // Put back before the commit, so the transaction never leaves the schema without its own insert
  // triggers.
  ASSERT_TRUE(retablir_inscriptions(*c, *inscriptions));
  ASSERT_TRUE(pause_synchro(*c, false));
  c->exec("COMMIT");
  EXPECT_EQ(declencheurs(), avant);
  EXPECT_EQ(n("SELECT count(*) FROM temp.sqlite_schema"), 0);
  // A non-empty refusal shows that the SQL function went away with the temporary triggers.
  EXPECT_NE(zarn::test::refus(*c, "SELECT synchro_attendue('idee', 1, 0)"), "");
  // The schema's trigger is back: a new row is registered, dirty.
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (8, 1, 'd', 'auteur', 'carnet')");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local = 8 AND sale = 1"), 1);
}

TEST_F(InscriptionDirecte, UnRetourArriereRendLesDeclencheurs) {
  const auto avant = declencheurs();
  c->exec("BEGIN IMMEDIATE");
  auto inscriptions = inscrire_directement(*c);
  ASSERT_TRUE(inscriptions) << inscriptions.error().texte;
  ASSERT_NE(inscriptions->attendue, nullptr);
  // No call to retablir_inscriptions here: SQLite undoes trigger creation and removal with the
  // transaction, in the temp schema as in main.
  c->exec("ROLLBACK");
  EXPECT_EQ(declencheurs(), avant);
  EXPECT_EQ(n("SELECT count(*) FROM temp.sqlite_schema"), 0);
  // This insert would fail or register nothing if a copy had survived or the schema's trigger were
  // missing.
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (5, 1, 'a', 'auteur', 'carnet')");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local = 5 AND sale = 1"), 1);
  // The next receive's swap replaces the function left behind.
  c->exec("BEGIN IMMEDIATE");
  ASSERT_TRUE(inscrire_directement(*c));
  c->exec("ROLLBACK");
}

TEST_F(InscriptionDirecte, UnDeclencheurInconnuLaisseToutEnPlace) {
  // Same name and table as the schema's trigger, but its uuid expression lacks lower(), a shape
  // the copy refuses.
  c->exec("DROP TRIGGER \"synchro_arc_ajout\"");
  c->exec(
      "CREATE TRIGGER \"synchro_arc_ajout\" AFTER INSERT ON \"arc\" BEGIN "
      "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local) VALUES ('arc', hex(randomblob(16)), new.rowid); END");
  const auto avant = declencheurs();
  c->exec("BEGIN IMMEDIATE");
  auto inscriptions = inscrire_directement(*c);
  ASSERT_TRUE(inscriptions) << inscriptions.error().texte;
  // An unknown trigger is not an error: the call succeeds with a null attendue, which tells the
  // caller that no identity can be handed over this way.
  EXPECT_EQ(inscriptions->attendue, nullptr);
  // All or nothing: one unknown trigger is enough for no table's trigger to be swapped.
  EXPECT_TRUE(inscriptions->declencheurs.empty());
  EXPECT_EQ(declencheurs(), avant);
  // Restoring after a swap that did not happen must succeed and change nothing, so a caller can
  // end both cases the same way.
  ASSERT_TRUE(retablir_inscriptions(*c, *inscriptions));
  c->exec("COMMIT");
  EXPECT_EQ(declencheurs(), avant);
}

}  // namespace
}  // namespace zarn::synchro

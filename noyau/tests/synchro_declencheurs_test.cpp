// The change triggers that feed synchro_ligne, the back-fills of migrations 13 and 28, and the
// rule that writers of synced tables never use REPLACE.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::colonne;
using test::entier;
using test::RepertoireTemporaire;

// Each test gets its own database file, already at the current schema, so the change triggers are
// in place before the first insert. `c` is declared after `rep` and so destroyed first: the
// connection closes while the directory object still exists. Manga 1 is the parent the other rows
// need; its table is synced too, which is why the tests filter synchro_ligne by table_nom.
struct Synchro : ::testing::Test {
  RepertoireTemporaire rep;
  std::unique_ptr<Connexion> c;
  void SetUp() override {
    c = test::base_en_version(rep.chemin() / "zarn.sqlite", VERSION_SCHEMA);
    c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
  }
  std::int64_t n(const std::string& sql) { return entier(*c, sql); }
  // Returns "uuid|efface|sale", or "-" when no row matches. A deleted row has its rowid_local set
  // to NULL, so it can't be found here; look it up by uuid instead.
  std::string ligne(const std::string& table, std::int64_t rowid) {
    auto v = colonne(*c, "SELECT uuid || '|' || efface || '|' || sale FROM synchro_ligne WHERE table_nom = '" + table +
                             "' AND rowid_local = " + std::to_string(rowid));
    return v.empty() ? "-" : v.front();
  }
};

// Same unit and epoch as modifie_ms, so the two compare directly.
std::int64_t maintenant_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST_F(Synchro, InsertionModificationSuppression) {
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (7, 1, 'idée', 'auteur', 'carnet')");
  auto uuid = test::texte(*c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local = 7");
  // 32 lowercase hex digits, that is 16 bytes without dashes; other tests rely on this width to
  // cut the uuid out of a longer text.
  EXPECT_EQ(uuid.size(), 32u);
  EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ligne("idee", 7), uuid + "|0|1");
  // A local change leaves hlc NULL and only raises sale.
  EXPECT_EQ(n("SELECT hlc IS NULL FROM synchro_ligne WHERE uuid = '" + uuid + "'"), 1);
  // sale is lowered first: the insert had already set it to 1, so without this the next check
  // would pass even if the update trigger did nothing.
  c->exec("UPDATE synchro_ligne SET sale = 0; UPDATE idee SET texte = 'autre' WHERE id = 7");
  EXPECT_EQ(ligne("idee", 7), uuid + "|0|1");
  c->exec("UPDATE synchro_ligne SET sale = 0; DELETE FROM idee WHERE id = 7");
  // Still one row: the delete turns the existing identity into a tombstone and adds no second one.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee'"), 1);
  // In SQLite, joining NULL with || gives NULL for the whole text, hence the coalesce on
  // rowid_local, which the delete has emptied.
  EXPECT_EQ(test::texte(*c,
                        "SELECT coalesce(rowid_local, 'nul') || '|' || efface || '|' || sale FROM synchro_ligne "
                        "WHERE uuid = '" +
                            uuid + "'"),
            "nul|1|1");
}

TEST_F(Synchro, ChangementsAppliquesEnPause) {
  // 1234 is a marker no real clock would give: if it is still there after the paused update, the
  // trigger did not touch the time.
  c->exec(
      "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki');"
      "UPDATE synchro_ligne SET sale = 0, modifie_ms = 1234");
  // While actif is 1, an update to an existing row must leave both sale and modifie_ms as they
  // were, since the change is applied and not made by the author.
  c->exec("UPDATE synchro_pause SET actif = 1; UPDATE fiche SET nom = 'Akira' WHERE id = 1");
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'fiche'"), 0);
  EXPECT_EQ(n("SELECT modifie_ms FROM synchro_ligne WHERE table_nom = 'fiche'"), 1234);
  // A fresh insert applied in pause records its time and starts clean.
  const auto avant = maintenant_ms();
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (2, 1, 'personnage', 'Ben')");
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local = 2"), 0);
  // The 5 ms of slack allow for small differences between the time the trigger records and the
  // clock read in this process.
  EXPECT_GE(n("SELECT modifie_ms FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local = 2"), avant - 5);
  c->exec("DELETE FROM fiche WHERE id = 2");
  // The tombstone is found by its NULL rowid_local; fiche 2 is the one fiche deleted here, so a
  // single row answers. A delete applied in pause must not be marked for sending either.
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local IS NULL"), 0);
  // Back to the author: the change marks the row and its time.
  c->exec("UPDATE synchro_pause SET actif = 0; UPDATE fiche SET nom = 'Aki' WHERE id = 1");
  // The filter on rowid_local matters now: the tombstone of fiche 2 is also in synchro_ligne under
  // the same table name.
  EXPECT_EQ(n("SELECT sale FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local = 1"), 1);
  EXPECT_GE(n("SELECT modifie_ms FROM synchro_ligne WHERE table_nom = 'fiche' AND rowid_local = 1"), avant - 5);
}

// SQLite gives a new row the highest rowid plus one, so deleting the last row frees its number for
// the next insert. The new row must not inherit the uuid of the deleted one, or the two would be
// taken for the same element.
TEST_F(Synchro, RowidReutiliseDonneUneNouvelleIdentite) {
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'a', 'auteur', 'carnet')");
  auto id = n("SELECT max(id) FROM idee");
  auto ancien = test::texte(*c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'idee'");
  c->exec("DELETE FROM idee WHERE id = " + std::to_string(id));
  c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'b', 'auteur', 'carnet')");
  // An assertion that stops the test: if the number were not reused, the checks below would prove
  // nothing.
  ASSERT_EQ(n("SELECT max(id) FROM idee"), id);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee'"), 2);
  EXPECT_EQ(n("SELECT efface FROM synchro_ligne WHERE uuid = '" + ancien + "'"), 1);
  // The first 32 characters of the helper's text are the uuid.
  EXPECT_NE(ligne("idee", id).substr(0, 32), ancien);
}

TEST_F(Synchro, RemplacerEnterreLAncienneIdentiteEtUpsertLaGarde) {
  c->exec(
      "INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 0, 'A');"
      "INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 0, 'Un'), (2, 1, 1, 'Deux');"
      "INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 1)");
  auto premiere = test::texte(*c, "SELECT uuid FROM synchro_ligne WHERE table_nom = 'etoile'");
  // The writers' form: the row keeps its rowid and its identity.
  c->exec(
      "INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 2) "
      "ON CONFLICT (manga_id, etape) DO UPDATE SET chapitre_id = excluded.chapitre_id");
  // Comparing the whole list also shows that no second identity appeared: one row, the same uuid,
  // efface at 0.
  EXPECT_EQ(colonne(*c, "SELECT uuid || efface FROM synchro_ligne WHERE table_nom = 'etoile'"),
            std::vector<std::string>{premiere + "0"});
  // REPLACE deletes and re-inserts under a new rowid. Recursive triggers (on for every
  // connection) make the delete visible; without them the old identity would stay live on a
  // rowid that no longer exists and the delete would never reach the other devices.
  c->exec("INSERT OR REPLACE INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 1)");
  EXPECT_EQ(n("SELECT efface FROM synchro_ligne WHERE uuid = '" + premiere + "'"), 1);
  // Exactly one live identity, and it points to a row that exists: the re-inserted star.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'etoile' AND efface = 0 "
              "AND rowid_local IN (SELECT rowid FROM etoile)"),
            1);
  // The counter-example: SQLite fires delete triggers for the rows REPLACE removes only when
  // recursive triggers are on. With them off, the identity of the replaced star stays live on a
  // rowid that is gone, and the count below finds it.
  c->exec("PRAGMA recursive_triggers = OFF");
  c->exec("INSERT OR REPLACE INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.desir', 2)");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'etoile' AND efface = 0 "
              "AND rowid_local NOT IN (SELECT rowid FROM etoile)"),
            1)
      << "sans déclencheurs récursifs, REPLACE laisse une identité vivante sans ligne";
  c->exec("PRAGMA recursive_triggers = ON");
}

// The rule for every writer: no REPLACE in the product's SQL.
TEST(SynchroRegle, AucunRemplacementDansLeCode) {
  const char* racine = std::getenv("ZARN_RACINE_SOURCES");
  ASSERT_TRUE(racine) << "ZARN_RACINE_SOURCES absent (lancer par CTest)";
  // \s+ also spans line breaks, and case is ignored. The SQL function replace(...) and
  // std::replace do not match, as INTO must follow the word. The raw text is searched, so the
  // phrase in a comment counts too.
  const std::regex interdit(R"(\bINSERT\s+OR\s+REPLACE\b|\bREPLACE\s+INTO\b)", std::regex::icase);
  std::vector<std::string> fautifs;
  for (const char* dossier : {"types", "noyau", "import", "serveur", "app"}) {
    std::filesystem::path d = std::filesystem::path(racine) / dossier;
    if (!std::filesystem::exists(d)) continue;
    for (const auto& f : std::filesystem::recursive_directory_iterator(d)) {
      const auto chemin = f.path().string();
      // Test folders are left out because this very file runs REPLACE on purpose.
      if (!f.is_regular_file() || chemin.find("/tests/") != std::string::npos) continue;
      const auto ext = f.path().extension();
      if (ext != ".cpp" && ext != ".hpp" && ext != ".sql") continue;
      std::ifstream in(f.path());
      std::stringstream ss;
      ss << in.rdbuf();
      const std::string contenu = ss.str();
      // Offenders are gathered rather than failing on the first, so one run lists them all.
      if (std::regex_search(contenu, interdit)) fautifs.push_back(chemin);
    }
  }
  EXPECT_TRUE(fautifs.empty()) << "REPLACE trouvé dans : " << ::testing::PrintToString(fautifs);
}

TEST(SynchroRemplissage, Migration13DepuisUneBaseEnVersion12) {
  RepertoireTemporaire rep;
  // Version 12 comes before the triggers, so the rows below have no identity until the migration
  // gives them one.
  auto c = test::base_en_version(rep.chemin() / "zarn.sqlite", 12);
  c->exec(R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'A'), (2, 'B'), (3, 'C');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki'), (2, 1, 'personnage', 'Ben');
INSERT INTO relation (manga_id, de, vers, nature) VALUES (1, 1, 2, 'amis');
INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 0, 'Arc');
INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 0, 'Chap');
INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'heros.desir', 1);
INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 1);
INSERT INTO agent_fil (manga_id) VALUES (1);
)sql");
  // i % 3 + 1 gives 1, 2, 3, 1 and so on, which spreads the 40 ideas over the three mangas.
  for (int i = 0; i < 40; ++i)
    c->exec("INSERT INTO idee (manga_id, texte, origine, statut) VALUES (" + std::to_string(i % 3 + 1) +
            ", 'idée', 'auteur', 'carnet')");
  test::migrer_tout(*c);
  std::int64_t attendu = 0;
  // Counted after the migrations, since one of them adds a row; the total is 50.
  for (auto t : TABLES_013) attendu += entier(*c, "SELECT count(*) FROM \"" + std::string(t) + "\"");
  // The star is there twice: migration 24 re-posts it under the campaign key.
  EXPECT_EQ(attendu, 3 + 2 + 1 + 1 + 1 + 2 + 40);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM synchro_ligne"), attendu);
  // As many distinct uuids as rows: the back-fill must draw a new one for each row, not one per
  // statement.
  EXPECT_EQ(entier(*c, "SELECT count(DISTINCT uuid) FROM synchro_ligne"), attendu);
  // Back-filled rows start in the state a local insert leaves: to be sent, alive, without hlc.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM synchro_ligne WHERE sale = 1 AND efface = 0 AND hlc IS NULL"), attendu);
  for (auto t : TABLES_013) {
    SCOPED_TRACE(std::string(t));
    const std::string nom(t);
    // Equal totals could hide a table with too many identities and another with too few, so each
    // table is checked on its own. NOT IN matches nothing once the subquery returns a NULL, so
    // this form needs tables without tombstones.
    EXPECT_EQ(entier(*c, "SELECT count(*) FROM \"" + nom +
                             "\" WHERE rowid NOT IN "
                             "(SELECT rowid_local FROM synchro_ligne WHERE table_nom = '" +
                             nom + "')"),
              0);
  }
  // Device-only tables get nothing.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM synchro_ligne WHERE table_nom IN ('curseur', 'agent_fil')"), 0);
  // A literal to raise with each new migration, along with the expected counts if it adds rows.
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), 28);
}

TEST(SynchroRemplissage, Migration28SurLesTablesPlusRecentes) {
  RepertoireTemporaire rep;
  auto c = test::base_en_version(rep.chemin() / "zarn.sqlite", 27);
  c->exec(R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'A');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki');
INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (1, 1, 'lieu', 'Port'), (2, 1, 'lieu', 'Cap');
INSERT INTO lore_lien (de, vers, nature) VALUES (1, 2, 'route');
INSERT INTO pouvoir_systeme (id, manga_id, nom) VALUES (1, 1, 'Souffle');
INSERT INTO pouvoir_fiche (id, systeme_id, nom) VALUES (1, 1, 'Vent');
INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id) VALUES (1, 1);
INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (1, 'etapes.desir', 0, 'voler');
INSERT INTO scene (id, manga_id, rang, titre) VALUES (1, 1, 0, 'S');
INSERT INTO atelier_symbole (id, manga_id, nom) VALUES (1, 1, 'Clé');
INSERT INTO atelier_apparition (symbole_id, scene_id) VALUES (1, 1);
)sql");
  // Six starting fields came with the system (migration 17 only acts on existing systems).
  const auto avant = colonne(*c,
                             "SELECT group_concat(nom) FROM (SELECT nom FROM lore_fiche UNION ALL "
                             "SELECT texte FROM campagne_reponse UNION ALL SELECT nom FROM pouvoir_fiche)");
  // At version 27 the older triggers already run, so the manga and the fiche inserted above have
  // their identities. Taking this count away leaves only what migration 28 adds.
  const auto deja = entier(*c, "SELECT count(*) FROM synchro_ligne");
  test::migrer_tout(*c);
  std::int64_t lignes = 0;
  for (auto t : TABLES_028) lignes += entier(*c, "SELECT count(*) FROM \"" + std::string(t) + "\"");
  EXPECT_EQ(lignes, 2 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1);
  // Ten rows, ten new identities: the two lore_fiche rows and one in each of the eight other
  // tables filled above.
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM synchro_ligne") - deja, lignes);
  for (auto t : TABLES_028) {
    SCOPED_TRACE(std::string(t));
    const std::string nom(t);
    EXPECT_EQ(entier(*c, "SELECT count(*) FROM \"" + nom +
                             "\" WHERE rowid NOT IN "
                             "(SELECT rowid_local FROM synchro_ligne WHERE table_nom = '" +
                             nom + "')"),
              0);
  }
  // Back-filling must not alter the author's texts: the same query gives the same answer as before
  // the migration.
  EXPECT_EQ(colonne(*c,
                    "SELECT group_concat(nom) FROM (SELECT nom FROM lore_fiche UNION ALL "
                    "SELECT texte FROM campagne_reponse UNION ALL SELECT nom FROM pouvoir_fiche)"),
            avant);
  // The new triggers work at once.
  c->exec("DELETE FROM atelier_apparition");
  // The table held one row, so the value read is that of its tombstone.
  EXPECT_EQ(entier(*c, "SELECT efface FROM synchro_ligne WHERE table_nom = 'atelier_apparition'"), 1);
}

}  // namespace
}  // namespace zarn

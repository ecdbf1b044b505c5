// The migration runner on small lists, and the schema that the 28 migrations build.
#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "noyau/tests/base_outils.hpp"

namespace zarn {
namespace {

using test::colonne;
using test::entier;
using test::RepertoireTemporaire;

// Every instance has its own folder, and the path stays the same for as long as it lives, so a
// test can close the base and open the same file again.
struct Essai {
  RepertoireTemporaire rep;
  std::filesystem::path fichier() const { return rep.chemin() / "essai.sqlite"; }
};

// Counts the runs of the hook in petite_liste, which captures nothing and so needs a global. A
// test that reads the count sets it to 0 first.
int crochets_lances = 0;

// Three migrations that bring a new file to version 3. The SQL of the third can be replaced, so
// that a failure comes after two migrations have already succeeded in the same run.
std::vector<Migration> petite_liste(const char* troisieme = "CREATE TABLE c (x INTEGER) STRICT;") {
  return {
      {"CREATE TABLE a (x INTEGER) STRICT;", nullptr},
      {"CREATE TABLE b (x INTEGER) STRICT; INSERT INTO b VALUES (2);",
       [](Connexion& c) -> Resultat<void> {
         ++crochets_lances;
         // The hook runs inside the migration transaction, after its SQL.
         if (!c.dans_transaction()) return Echec(Erreur::interne("hors transaction"));
         // Table a receives the 2 that this migration's own SQL has just put in b, so finding 2 in
         // a shows that the hook ran after the SQL.
         c.exec("INSERT INTO a VALUES ((SELECT x FROM b))");
         return {};
       }},
      {troisieme, nullptr},
  };
}

std::set<std::string> noms(Connexion& c, const std::string& type) {
  // Names that SQLite reserves for itself, such as those of automatic indexes, are left out
  // because no migration writes them.
  auto v = colonne(c, "SELECT name FROM sqlite_master WHERE type = '" + type + "' AND name NOT LIKE 'sqlite_%'");
  return {v.begin(), v.end()};
}

// Text snapshot of the schema, the version and the manga rows. Two equal snapshots mean that none
// of these changed; rows of other tables are not covered. Automatic indexes have a NULL sql, hence
// the coalesce.
std::string empreinte(Connexion& c) {
  std::string s;
  for (auto& l : colonne(c, "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master ORDER BY name"))
    s += l + "\n";
  s += "version " + std::to_string(entier(c, "PRAGMA user_version")) + "\n";
  for (auto& l : colonne(c, "SELECT id || titre FROM manga ORDER BY id")) s += l + "\n";
  return s;
}

TEST(Migrations, ToutesLesMigrationsEnAttenteEnUneFois) {
  Essai e;
  crochets_lances = 0;
  auto c = test::connexion_ouverte(e.fichier());
  auto liste = petite_liste();
  {
    // This capture ends with its block, so the message of the first run cannot be found by the
    // second capture below.
    journal::Capture capture;
    ASSERT_TRUE(executer_migrations(*c, liste));
    EXPECT_TRUE(capture.contient("base migrée"));
  }
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), 3);
  EXPECT_EQ(entier(*c, "SELECT x FROM a"), 2);
  EXPECT_EQ(crochets_lances, 1);
  EXPECT_FALSE(c->dans_transaction());
  // Up to date: nothing runs and nothing is logged.
  journal::Capture capture;
  ASSERT_TRUE(executer_migrations(*c, liste));
  EXPECT_EQ(crochets_lances, 1);
  EXPECT_FALSE(capture.contient("base migrée"));
}

// The second run receives the whole list and must start at its second entry: running the first
// again would fail, since table a already exists.
TEST(Migrations, ReprendDepuisUneVersionAnterieure) {
  Essai e;
  crochets_lances = 0;
  auto c = test::connexion_ouverte(e.fichier());
  auto liste = petite_liste();
  ASSERT_TRUE(executer_migrations(*c, std::span(liste).first(1)));
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), 1);
  ASSERT_TRUE(executer_migrations(*c, liste));
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), 3);
  EXPECT_EQ(noms(*c, "table"), (std::set<std::string>{"a", "b", "c"}));
}

// The third migration fails in three ways: SQL refused by a STRICT column, an error returned by
// the hook, and an exception thrown by it. All three must come out as a Migration error value. The
// second migration succeeds each time and must be undone too, so the file returns to version 1 and
// not to version 2.
TEST(Migrations, UnEchecLaisseLAncienneVersionIntacte) {
  struct Cas {
    const char* nom;
    std::vector<Migration> liste;
  };
  std::vector<Cas> cas;
  cas.push_back(
      {"SQL fautif", petite_liste("CREATE TABLE c (x INTEGER) STRICT; INSERT INTO c VALUES ('pas un entier');")});
  auto crochet_fautif = petite_liste();
  crochet_fautif[2].crochet = [](Connexion&) -> Resultat<void> { return Echec(Erreur::base("crochet en panne", 1)); };
  cas.push_back({"crochet en échec", crochet_fautif});
  auto crochet_lance = petite_liste();
  crochet_lance[2].crochet = [](Connexion&) -> Resultat<void> { throw std::runtime_error("crochet qui lance"); };
  cas.push_back({"crochet qui lance", crochet_lance});
  for (auto& k : cas) {
    SCOPED_TRACE(k.nom);
    Essai e;
    auto c = test::connexion_ouverte(e.fichier());
    ASSERT_TRUE(executer_migrations(*c, std::span(k.liste).first(1)));
    // This row belongs to version 1 and must survive. The hook of the second migration adds a 2 to
    // the same table, so reading only 1 afterwards shows that its write was rolled back.
    c->exec("INSERT INTO a VALUES (1)");
    journal::Capture capture;
    auto r = executer_migrations(*c, k.liste);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Migration);
    // The failure is also logged, under this target.
    EXPECT_TRUE(capture.contient("zarn_noyau::base"));
    EXPECT_EQ(entier(*c, "PRAGMA user_version"), 1);
    EXPECT_EQ(noms(*c, "table"), (std::set<std::string>{"a"}));
    EXPECT_EQ(colonne(*c, "SELECT x FROM a"), (std::vector<std::string>{"1"}));
    // A transaction left open would make the next BEGIN on this connection fail.
    EXPECT_FALSE(c->dans_transaction());
  }
}

// Version 29 is one above the 28 that this build knows. The refusal names the version found, and
// the snapshots taken before and after must be equal.
TEST(Migrations, BasePlusRecenteRefuseeSansRienToucher) {
  Essai e;
  std::string avant;
  {
    auto c = test::base_en_version(e.fichier(), VERSION_SCHEMA);
    c->exec("INSERT INTO manga (titre) VALUES ('Kaze'); PRAGMA user_version = 29;");
    // The snapshot is taken inside the block so that this connection is closed before the file is
    // opened again.
    avant = empreinte(*c);
  }
  auto b = ouvrir_base_fichier(e.fichier());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().genre, Erreur::Genre::Migration);
  EXPECT_NE(b.error().texte.find("29"), std::string::npos);
  // The file is read back over a plain test connection, as ouvrir_base_fichier has just refused
  // it.
  auto c = test::connexion_ouverte(e.fichier());
  EXPECT_EQ(empreinte(*c), avant);
}

// SQLite stores user_version as a signed integer, so a file can hold -1. It must be refused like a
// version that is too new, and not treated as a new file whose migrations are all still to run.
TEST(Migrations, VersionNegativeRefusee) {
  Essai e;
  auto c = test::connexion_ouverte(e.fichier());
  c->exec("CREATE TABLE t (x INTEGER) STRICT; PRAGMA user_version = -1");
  auto r = executer_migrations(*c, petite_liste());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Migration);
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), -1);
  EXPECT_EQ(noms(*c, "table"), std::set<std::string>{"t"});
}

// Opening an up-to-date base should cost a single statement, the one that reads user_version. A
// transaction or a schema query added to this path would raise the count.
TEST(Migrations, BaseAJourNeLitQueSaVersion) {
  Essai e;
  { auto c = test::base_en_version(e.fichier(), VERSION_SCHEMA); }
  auto c = test::connexion_ouverte(e.fichier());
  int instructions = 0;
  // SQLITE_TRACE_STMT calls back each time a statement starts to run. The last argument is handed
  // to the callback as its context, which is how a lambda without captures reaches the counter.
  sqlite3_trace_v2(
      c->poignee(), SQLITE_TRACE_STMT,
      [](unsigned, void* compteur, void*, void*) {
        ++*static_cast<int*>(compteur);
        return 0;
      },
      &instructions);
  ASSERT_TRUE(migrer(*c));
  // An empty mask and a null callback remove the trace, so SQLite no longer holds the address of a
  // local variable.
  sqlite3_trace_v2(c->poignee(), 0, nullptr, nullptr);
  EXPECT_EQ(instructions, 1);
}

// Opening a version 20 file runs all the later migrations in one go. The failure in 22 must
// therefore also undo what 21 had done, leaving a file that is still a complete version 20.
TEST(Migrations, EchecDUneVraieMigrationAnnuleToutesLesPrecedentes) {
  Essai e;
  {
    auto c = test::base_en_version(e.fichier(), 20);
    // A box entry whose project is gone (written without foreign keys): its copy into idee
    // breaks the foreign key in the middle of migration 22.
    c->exec(
        "PRAGMA foreign_keys = OFF; INSERT INTO boite_idee (manga_id, texte) VALUES (999, 'orpheline');"
        "PRAGMA foreign_keys = ON;");
  }
  auto b = ouvrir_base_fichier(e.fichier());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().genre, Erreur::Genre::Migration);
  // The message names the migration that failed, not the version the file was at.
  EXPECT_NE(b.error().texte.find("version 22"), std::string::npos);
  auto c = test::connexion_ouverte(e.fichier());
  // Neither the table nor the column below exists at version 20, so either one would betray a
  // partial migration. The last check shows that the box and its entry are still in place.
  EXPECT_EQ(entier(*c, "PRAGMA user_version"), 20);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM sqlite_master WHERE name = 'atelier_lieu'"), 0);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM pragma_table_info('scene') WHERE name = 'parcours'"), 0);
  EXPECT_EQ(entier(*c, "SELECT count(*) FROM boite_idee"), 1);
}

// Written out by hand, so a migration that adds, renames or drops a table fails the schema test
// until this list and the counts there follow. The virtual table cherche is included; the tables
// SQLite makes for it are listed in SHADOW.
const std::set<std::string> TABLES{
    "manga",
    "idee",
    "seance",
    "fiche",
    "histoire_reponse",
    "carte",
    "epingle",
    "relation",
    "arc",
    "chapitre",
    "relation_etat",
    "trace",
    "manga_profil",
    "resume",
    "partie",
    "idee_place",
    "etoile",
    "curseur",
    "discussion",
    "fait",
    "cherche",
    "agent_fil",
    "agent_action",
    "agent_annule",
    "synchro_ligne",
    "synchro_journal",
    "synchro_attente",
    "synchro_etat",
    "synchro_pause",
    "lore_fiche",
    "lore_lien",
    "lore_evenement",
    "lore_carte",
    "lore_ere",
    "lore_monde",
    "lore_image",
    "pouvoir_vision",
    "pouvoir_systeme",
    "pouvoir_branche",
    "pouvoir_technique",
    "pouvoir_utilisateur",
    "pouvoir_regle",
    "pouvoir_interaction",
    "pouvoir_proposition",
    "pouvoir_niveau",
    "pouvoir_rubrique",
    "pouvoir_champ",
    "pouvoir_fiche",
    "agent_memo",
    "carte_reprise",
    "campagne_reponse",
    "campagne_mission",
    "scene",
    "ecriture_jour",
    "campagne_reglage",
    "atelier_reponse_genre",
    "fiche_coeur",
    "atelier_lieu",
    "atelier_symbole",
    "atelier_apparition",
    "atelier_revelation",
    "atelier_voix",
    "atelier_echange",
    "pouvoir_porteur",
    "agent_action_plus",
    "agent_choix",
};

// The indexes that the migrations create by name. Automatic ones are absent because noms filters
// them out, and those that ouvrir_base adds are joined to a copy of this set in the schema test.
const std::set<std::string> INDEX{
    "idee_par_manga",
    "seance_en_cours",
    "fiche_par_manga",
    "idee_par_seance",
    "idee_par_fiche",
    "histoire_reponse_par_manga",
    "carte_par_manga",
    "epingle_par_carte",
    "relation_par_manga",
    "relation_par_de",
    "relation_par_vers",
    "arc_par_manga",
    "chapitre_par_arc",
    "relation_etat_par_chapitre",
    "trace_par_carte",
    "epingle_par_fiche",
    "relation_par_debut",
    "seance_par_manga",
    "idee_par_fiche_statut",
    "idee_par_manga_statut_id",
    "resume_par_fiche",
    "resume_par_arc",
    "resume_par_manga",
    "partie_par_manga",
    "arc_par_partie",
    "idee_place_partie",
    "idee_place_arc",
    "idee_place_chapitre",
    "etoile_par_chapitre",
    "discussion_par_manga",
    "fait_par_manga",
    "agent_action_par_discussion",
    "agent_annule_par_action",
    "synchro_ligne_locale",
    "synchro_ligne_sale",
    "synchro_journal_a_envoyer",
    "lore_fiche_par_manga",
    "lore_evenement_par_manga",
    "lore_ere_par_manga",
    "lore_image_par_manga",
    "pouvoir_systeme_par_manga",
    "pouvoir_branche_par_systeme",
    "pouvoir_technique_par_systeme",
    "pouvoir_regle_par_systeme",
    "pouvoir_utilisateur_par_systeme",
    "pouvoir_proposition_par_manga",
    "pouvoir_rubrique_par_systeme",
    "pouvoir_champ_par_systeme",
    "pouvoir_fiche_par_systeme",
    "agent_memo_par_manga",
    "scene_par_manga",
    "un_seul_heros",
    "atelier_lieu_par_manga",
    "atelier_symbole_par_manga",
    "atelier_revelation_par_manga",
    "atelier_echange_par_manga",
    "pouvoir_porteur_par_fiche",
};

// FTS5 creates these tables itself to store the index of cherche. They appear in sqlite_master
// like ordinary tables and must be set apart before comparing with TABLES.
const std::set<std::string> SHADOW{"cherche_data", "cherche_idx", "cherche_content", "cherche_docsize",
                                   "cherche_config"};

// Builds the expected trigger names. The search index gives 10 sources times 3 events, plus 2 for
// discussions, which have no change trigger: 32. The total of 191 checked below leaves 159 for
// synchronisation, which is 3 for each of 53 tables.
std::set<std::string> declencheurs_attendus() {
  std::set<std::string> d;
  for (const char* source :
       {"idee", "fiche", "lien", "evolution", "resume", "repere", "partie", "arc", "chapitre", "fait"})
    for (const char* quand : {"ajout", "change", "retire"}) d.insert(std::string("cherche_") + source + "_" + quand);
  d.insert("cherche_discussion_ajout");
  d.insert("cherche_discussion_retire");
  // Both arrays are viewed as spans because the elements of a braced list in a range-for must
  // share one type.
  for (auto liste : {std::span<const std::string_view>(TABLES_013), std::span<const std::string_view>(TABLES_028)})
    for (auto t : liste)
      for (const char* quand : {"_ajout", "_change", "_retrait"}) d.insert("synchro_" + std::string(t) + quand);
  return d;
}

// Compares a new base with the lists above, name by name. The sizes are checked as well, so a
// change to the lists themselves cannot go unnoticed.
TEST(Schema, BaseNeuveAuComplet) {
  RepertoireTemporaire rep;
  journal::Capture capture;
  auto b = ouvrir_base(rep.chemin());
  ASSERT_TRUE(b) << debug_erreur(b.error());
  EXPECT_TRUE(capture.contient("base migrée"));
  auto r = avec_base(*b, [](Connexion& c) {
    EXPECT_EQ(entier(c, "PRAGMA user_version"), 28);
    auto tables = noms(c, "table");
    std::set<std::string> ordinaires;
    for (auto& t : tables)
      if (!SHADOW.count(t)) ordinaires.insert(t);
    EXPECT_EQ(TABLES.size(), 66u);
    EXPECT_EQ(ordinaires, TABLES);
    // The 66 listed tables and the 5 that belong to FTS5.
    EXPECT_EQ(tables.size(), 71u);
    auto strictes = colonne(c, "SELECT name FROM pragma_table_list WHERE schema = 'main' AND strict = 1");
    std::set<std::string> attendues = TABLES;
    // A virtual table cannot be STRICT, so cherche is the one listed table that is exempt. A new
    // table declared without STRICT fails here.
    attendues.erase("cherche");
    EXPECT_EQ(std::set<std::string>(strictes.begin(), strictes.end()), attendues);
    EXPECT_EQ(INDEX.size(), 57u);
    // The live database adds its own indexes to the schema's.
    auto avec_les_siens = INDEX;
    avec_les_siens.insert("idee_rangees_par_manga");
    avec_les_siens.insert("discussion_par_manga_genre");
    EXPECT_EQ(noms(c, "index"), avec_les_siens);
    auto declencheurs = declencheurs_attendus();
    EXPECT_EQ(declencheurs.size(), 191u);
    EXPECT_EQ(noms(c, "trigger"), declencheurs);
    EXPECT_EQ(noms(c, "view"), std::set<std::string>{});
    EXPECT_EQ(entier(c, "SELECT count(*) FROM synchro_etat"), 1);
    auto appareil = test::texte(c, "SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
    // The device identifier is 16 lower-case hexadecimal digits. It is the only row of
    // synchro_etat in a new base.
    EXPECT_EQ(appareil.size(), 16u);
    EXPECT_EQ(appareil.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The pause table starts with one row, id 1, not active.
    EXPECT_EQ(colonne(c, "SELECT id || ',' || actif FROM synchro_pause"), (std::vector<std::string>{"1,0"}));
    EXPECT_EQ(entier(c, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
    EXPECT_EQ(test::texte(c, "PRAGMA integrity_check"), "ok");
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
}

// The identifier has to be generated for each base as it is built. A constant in a migration would
// pass the format check above and still give two bases the same device.
TEST(Schema, DeuxBasesNeuvesOntDesAppareilsDifferents) {
  RepertoireTemporaire a, b;
  auto ca = test::base_en_version(a.chemin() / "a.sqlite", VERSION_SCHEMA);
  auto cb = test::base_en_version(b.chemin() / "b.sqlite", VERSION_SCHEMA);
  const std::string sql = "SELECT valeur FROM synchro_etat WHERE cle = 'appareil'";
  EXPECT_NE(test::texte(*ca, sql), test::texte(*cb, sql));
}

TEST(Schema, ListeDesMigrations) {
  const auto& liste = liste_migrations();
  ASSERT_EQ(liste.size(), 28u);
  for (std::size_t i = 0; i < liste.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NE(liste[i].sql, nullptr);
    // Indexes start at 0, so the hooks belong to migrations 13 and 28, the two whose table lists
    // build the synchronisation triggers in declencheurs_attendus. A hook added elsewhere must be
    // declared here.
    EXPECT_EQ(static_cast<bool>(liste[i].crochet), i == 12 || i == 27);
  }
  // Migration 28 does its work in its hook; its SQL is a statement without effect, as each entry
  // must have a non-null text.
  EXPECT_STREQ(liste[27].sql, "SELECT 1;");
}

// The live database's own indexes: a file of the current schema (as an older build leaves it)
// gets them at its next opening without changing its version, and a project file exported from
// it carries the schema's database alone, which this build and an older one both open.
constexpr const char* INDEX_PROPRES[] = {"idee_rangees_par_manga", "discussion_par_manga_genre"};

// A base made by the migrations alone is opened normally, gains the two indexes, and project 1 is
// exported from it. The exported file must have the indexes of a base made by the migrations and
// nothing more. Imported into the same base, where project 1 still exists, it becomes project 2.
TEST(IndexDeLaBase, HorsDuSchemaEtDesFichiersDeProjet) {
  RepertoireTemporaire rep;
  {
    // The file must bear the name FICHIER_BASE, as ouvrir_base is given only the folder below.
    auto ancienne = test::base_en_version(rep.chemin() / FICHIER_BASE, VERSION_SCHEMA);
    ancienne->exec("INSERT INTO manga (titre) VALUES ('Projet')");
    ancienne->exec("INSERT INTO fiche (manga_id, genre, nom) VALUES (1, 'personnage', 'Rin')");
    ancienne->exec(
        "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, 'a', 'auteur', 'canon', 1)");
    for (const char* nom : INDEX_PROPRES) EXPECT_FALSE(noms(*ancienne, "index").contains(nom)) << nom;
  }
  auto b = ouvrir_base(rep.chemin());
  ASSERT_TRUE(b) << debug_erreur(b.error());
  // TRY leaves the lambda with the error it meets, hence the Resultat return type and the check on
  // r afterwards.
  auto r = avec_base(*b, [&](Connexion& c) -> Resultat<void> {
    for (const char* nom : INDEX_PROPRES) EXPECT_TRUE(noms(c, "index").contains(nom)) << nom;
    EXPECT_EQ(entier(c, "PRAGMA user_version"), VERSION_SCHEMA);
    const auto fichier = TRY(exporter_projet(c, 1));
    EXPECT_EQ(TRY(lire_manifeste_octets(fichier)).schema, VERSION_SCHEMA);
    const auto archive = TRY(ouvrir_archive(fichier));
    const auto projet = TRY(lire_entree_zip(archive, ENTREE_PROJET, std::uint64_t{1} << 30));
    const auto chemin = rep.chemin() / "projet.sqlite";
    // The stream is a temporary destroyed at the end of this statement, which flushes and closes
    // the file before the next line opens it.
    std::ofstream(chemin, std::ios::binary) << projet;
    auto exportee = ouvrir_connexion(chemin);
    auto neuve = test::base_en_version(rep.chemin() / "neuve.sqlite", VERSION_SCHEMA);
    // The reference is a base fresh from the migrations and not the INDEX list, so this comparison
    // follows the schema by itself.
    EXPECT_EQ(noms(**exportee, "index"), noms(*neuve, "index"));
    // And it comes back in.
    EXPECT_EQ(TRY(importer_projet(c, fichier)).manga_id, 2);
    return {};
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  // The index is made once: a second opening finds it.
  b = {};
  // The first handle has been emptied, so this opening goes back to a file that already has the
  // indexes; creating them again must not be an error.
  auto encore = ouvrir_base(rep.chemin());
  ASSERT_TRUE(encore) << debug_erreur(encore.error());
}

}  // namespace
}  // namespace zarn

// The project file against what a real machine does: another connection writing, SQLite's own
// statistics, other spacing in the schema, readers that cannot make a -shm file, and temporary
// copies left by a process killed part-way.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/import.hpp"
#include "noyau/tests/fichier_zarn_outils.hpp"

namespace zarn {
namespace {

// A second project beside the exported one changes nothing here.
using Robustesse = test::ProjetExporte;

// The file's database is in rollback-journal mode (header bytes 18 and 19 equal 1, 2 for WAL):
// it opens read-only where no -shm file can be made.
TEST_F(Robustesse, BaseExporteeSansJournalEnEcritureAnticipee) {
  auto f = test::ouvrir_fichier(bon);
  const std::string& base = f.entrees["projet.sqlite"];
  ASSERT_GT(base.size(), 100u);
  EXPECT_EQ(base[18], 1);
  EXPECT_EQ(base[19], 1);
}

// Same schema, other form: accepted. Every case must import.
TEST_F(Robustesse, SchemaDeMemeStructureAccepte) {
  struct Cas {
    const char* nom;
    std::string sql;
  };
  const Cas cas[] = {
      {"statistiques de SQLite", "ANALYZE"},
      {"table réindentée",
       "PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = replace(sql, ' ', char(10) || '    ') WHERE name = 'etoile';"
       "PRAGMA writable_schema = OFF;"},
      // Only triggers without quoted text: spaces inside a literal are part of its meaning.
      {"déclencheurs réindentés",
       "PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = replace(sql, ' ', '  ') WHERE type = 'trigger' AND instr(sql, char(39)) = 0;"
       "PRAGMA writable_schema = OFF;"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto r = importer(test::avec_base_modifiee(bon, c.sql));
    ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  }
}

// Another connection holds the write lock for 200 ms: the import waits for it instead of failing.
TEST_F(Robustesse, ImportAttendLeVerrouDUneAutreConnexion) {
  std::promise<void> verrou_pris;
  std::thread autre([&] {
    SQLite::Database db(fichier_live.string(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN IMMEDIATE");
    db.exec("INSERT INTO manga (titre) VALUES ('écrit ailleurs')");
    verrou_pris.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the lock held, not a wait for an event
    db.exec("COMMIT");
  });
  verrou_pris.get_future().wait();
  auto r = importer(bon);
  autre.join();
  ASSERT_TRUE(r.has_value()) << debug_erreur(r.error());
  auto titres = avec_base(live, [](Connexion& c) -> Resultat<std::int64_t> {
    SQLite::Statement st(c, "SELECT count(*) FROM manga WHERE titre IN ('écrit ailleurs', 'Le projet (copie)')");
    st.executeStep();
    return st.getColumn(0).getInt64();
  });
  EXPECT_EQ(titres.value_or(0), 2);
}

// Only a marked copy whose lock nobody holds is a crash's leftover. A copy in use, a directory
// that is not provably Zarn's, and anything outside the copies folder stay, whatever its name.
TEST_F(Robustesse, NettoyageDesCopiesTemporairesAbandonnees) {
  namespace fs = std::filesystem;
  std::optional<BaseTemporaire> vivante;
  {
    auto v = chemin_base_temporaire();
    ASSERT_TRUE(v.has_value()) << debug_erreur(v.error());
    vivante.emplace(std::move(*v));
  }
  { std::ofstream(vivante->chemin()) << "en cours"; }
  const auto racine = fs::temp_directory_path();
  const auto copies = dossier_copies_temporaires();
  EXPECT_EQ(copies.parent_path(), racine);
  struct stat st {};
  ASSERT_EQ(::stat(copies.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto dossier = [](const fs::path& modele_dans, const char* modele) {
    std::string m = (modele_dans / modele).string();
    if (!::mkdtemp(m.data())) throw std::runtime_error("mkdtemp");
    return fs::path(m);
  };
  auto ecrire = [](const fs::path& p, std::string_view texte) { std::ofstream(p, std::ios::binary) << texte; };
  const std::string marque(MARQUE_COPIE);

  const auto abandonnee = dossier(copies, "copie-XXXXXX");
  ecrire(abandonnee / FICHIER_MARQUE_COPIE, marque);
  ecrire(abandonnee / "zarn-0123456789abcdef01234567.sqlite", "copie coupée");
  // Kept: each lacks a proof that Zarn made it.
  const auto sans_marque = dossier(copies, "copie-XXXXXX");
  ecrire(sans_marque / "document", "à quelqu'un");
  const auto autre_marque = dossier(copies, "copie-XXXXXX");
  ecrire(autre_marque / FICHIER_MARQUE_COPIE, marque + "et autre chose");
  const auto marque_liee = dossier(copies, "copie-XXXXXX");
  ecrire(copies / "texte", marque);
  fs::create_symlink(copies / "texte", marque_liee / FICHIER_MARQUE_COPIE);
  const auto verrouillee = dossier(copies, "copie-XXXXXX");
  ecrire(verrouillee / FICHIER_MARQUE_COPIE, marque);
  const int verrou = ::open((verrouillee / FICHIER_MARQUE_COPIE).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(verrou, 0);
  ASSERT_EQ(::flock(verrou, LOCK_EX | LOCK_NB), 0);
  // Outside the copies folder, even with Zarn's old names and a mark: never touched.
  fs::create_directory(racine / "zarn-backup");
  ecrire(racine / "zarn-backup" / "verrou", "");
  const auto donnees = dossier(racine, "zarn-XXXXXX");
  ecrire(donnees / "zarn.sqlite", "la base d'une instance");
  ecrire(donnees / FICHIER_MARQUE_COPIE, marque);

  nettoyer_bases_temporaires();
  EXPECT_FALSE(fs::exists(abandonnee));
  for (const auto& p : {sans_marque / "document", autre_marque / FICHIER_MARQUE_COPIE,
                        fs::path(marque_liee / FICHIER_MARQUE_COPIE), verrouillee / FICHIER_MARQUE_COPIE,
                        racine / "zarn-backup" / "verrou", donnees / "zarn.sqlite", vivante->chemin()})
    EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
  ::close(verrou);
  for (const auto& p : {sans_marque, autre_marque, marque_liee, verrouillee, racine / "zarn-backup", donnees})
    fs::remove_all(p);
  fs::remove(copies / "texte");
  vivante.reset();
  // The copies folder went with its last copy.
  EXPECT_FALSE(fs::exists(copies));
}

// A copies folder that is not this user's own directory is never used, and never cleaned.
TEST_F(Robustesse, DossierDesCopiesQuiNEstPasANous) {
  namespace fs = std::filesystem;
  const auto copies = dossier_copies_temporaires();
  test::RepertoireTemporaire ailleurs;
  std::ofstream(ailleurs.chemin() / "precieux") << "à garder";
  fs::create_directory_symlink(ailleurs.chemin(), copies);
  auto refus = chemin_base_temporaire();
  ASSERT_FALSE(refus.has_value());
  EXPECT_NE(debug_erreur(refus.error()).find("n'est pas un dossier réservé à Zarn"), std::string::npos);
  nettoyer_bases_temporaires();
  EXPECT_TRUE(fs::exists(ailleurs.chemin() / "precieux"));
  auto import = importer(bon);
  EXPECT_FALSE(import.has_value());
  fs::remove(copies);

  // One of ours that others could enter is closed before use.
  fs::create_directory(copies);
  fs::permissions(copies, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
  auto copie = chemin_base_temporaire();
  ASSERT_TRUE(copie.has_value());
  EXPECT_EQ(fs::status(copies).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace zarn

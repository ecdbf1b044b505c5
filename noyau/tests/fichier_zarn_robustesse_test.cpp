// The project file against what a real machine does: another connection writing, SQLite's own
// statistics, other spacing in the schema, readers that cannot make a -shm file, and temporary
// copies left by a process killed part-way.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>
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

// A temporary directory whose lock nobody holds is a crash's leftover; one in use stays.
TEST_F(Robustesse, NettoyageDesCopiesTemporairesAbandonnees) {
  auto vivante = chemin_base_temporaire();
  ASSERT_TRUE(vivante.has_value());
  { std::ofstream(vivante->chemin()) << "en cours"; }

  const auto racine = std::filesystem::temp_directory_path();
  std::string modele = (racine / "zarn-XXXXXX").string();
  ASSERT_NE(::mkdtemp(modele.data()), nullptr);
  const std::filesystem::path abandonnee(modele);
  { std::ofstream(abandonnee / "verrou"); }
  { std::ofstream(abandonnee / "zarn-0123456789abcdef01234567.sqlite") << "copie coupée"; }
  // Not ours by name: left alone.
  std::filesystem::create_directory(racine / "zarn-autre-chose");

  nettoyer_bases_temporaires();
  EXPECT_FALSE(std::filesystem::exists(abandonnee));
  EXPECT_TRUE(std::filesystem::exists(vivante->chemin()));
  EXPECT_TRUE(std::filesystem::exists(racine / "zarn-autre-chose"));
}

}  // namespace
}  // namespace zarn

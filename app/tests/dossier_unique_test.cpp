// One instance per database, whatever the folders look like: a database file with another name
// (a hard link, as `cp -al` and `rsync --link-dest` snapshots make), and a lock file removed under
// a running instance, never let two programs write the same file. Every acknowledged write is
// counted afterwards, by the system's sqlite3 once Zarn has stopped.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;
namespace fs = std::filesystem;

namespace {

// `n` projects created on `z`, each answered 200; their titles added to `titres`.
void creer(const ZarnLance& z, const std::string& prefixe, int n, std::vector<std::string>& titres) {
  for (int i = 0; i < n; ++i) {
    const auto titre = prefixe + " " + std::to_string(i);
    z.creer_manga(titre);
    titres.push_back(titre);
  }
}

// A start on `donnees` that must stop with status 1, its failure line holding `attendu`, having
// served nothing.
void demarrage_refuse(const fs::path& donnees, const std::string& attendu) {
  Processus zarn(binaire_zarn(), {}, environnement_zarn(donnees));
  EXPECT_EQ(zarn.attendre_fin(), 1) << zarn.sortie();
  EXPECT_EQ(zarn.erreurs().rfind("Error: ", 0), 0u) << zarn.erreurs();
  EXPECT_NE(zarn.erreurs().find(attendu), std::string::npos) << zarn.erreurs();
  EXPECT_EQ(zarn.sortie().find(BANNIERE_ZARN), std::string::npos) << zarn.sortie();
}

std::string compte(const fs::path& donnees) {
  return sqlite_externe(donnees / "zarn.sqlite", "SELECT count(*) FROM manga;");
}

}  // namespace

// A second folder whose database, or whose log, is the first one's file under another name: its
// start is refused before SQLite opens anything, and so is the first folder's own next start while
// the other name stays; nothing the running instance acknowledged is lost, and once the other
// name is gone the first folder opens with every project.
TEST(DossierUnique, UneBaseAuxDeuxNomsNOuvreQuUnDossier) {
  struct Cas {
    std::string nom;
    std::string fichier;  // given another name in the second folder
    bool premier_refuse;  // the first folder's next start is refused too, while the name stays
  };
  for (const auto& c : std::vector<Cas>{{"la base", "zarn.sqlite", true}, {"son journal", "zarn.sqlite-wal", false}}) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire racine;
    const fs::path a = racine.chemin() / "a", b = racine.chemin() / "b";
    fs::create_directory(b);
    fs::permissions(b, fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> titres;
    {
      ZarnLance premier(a, {});
      creer(premier, "Avant", 20, titres);
      // The log lives while the instance runs; the second folder gets a copy of the database
      // beside it when only the log is shared.
      ASSERT_TRUE(fs::exists(a / c.fichier));
      if (c.fichier != "zarn.sqlite") fs::copy_file(a / "zarn.sqlite", b / "zarn.sqlite");
      fs::create_hard_link(a / c.fichier, b / c.fichier);
      demarrage_refuse(b, (b / c.fichier).string() + " a 2 noms (liens physiques)");
      creer(premier, "Après", 20, titres);
      EXPECT_EQ(premier.titres().size(), titres.size());
    }
    EXPECT_EQ(compte(a), std::to_string(titres.size()));
    if (c.premier_refuse) {
      demarrage_refuse(a, (a / c.fichier).string() + " a 2 noms (liens physiques)");
      EXPECT_EQ(compte(a), std::to_string(titres.size()));
    }
    fs::remove(b / c.fichier);
    ZarnLance relance(a, {});
    std::sort(titres.begin(), titres.end());
    EXPECT_EQ(relance.titres(), titres);
  }
}

// The lock file removed under a running instance: a second start on the folder is refused (the
// folder itself stays locked) and says why; the running instance goes on, and every project it
// acknowledged is there at the next start.
TEST(DossierUnique, UnVerrouRetireNOuvrePasLeDossierUneSecondeFois) {
  RepertoireTemporaire d;
  std::vector<std::string> titres;
  {
    ZarnLance premier(d.chemin(), {});
    creer(premier, "Avant", 10, titres);
    ASSERT_TRUE(fs::remove(d.chemin() / "zarn.verrou"));
    demarrage_refuse(d.chemin(), "son fichier zarn.verrou, qui donne son adresse, a été retiré");
    EXPECT_FALSE(fs::exists(d.chemin() / "zarn.verrou"));
    creer(premier, "Après", 10, titres);
  }
  EXPECT_EQ(compte(d.chemin()), std::to_string(titres.size()));
  ZarnLance relance(d.chemin(), {});
  std::sort(titres.begin(), titres.end());
  EXPECT_EQ(relance.titres(), titres);
}

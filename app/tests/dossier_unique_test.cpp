// One instance per database, whatever the folders look like: a database file with another name
// (a hard link, as `cp -al` and `rsync --link-dest` snapshots make) or moved into another folder,
// and a lock file removed under a running instance, never let two programs write the same file;
// nor does a start ever send the token to a port that the running instance has not written.
// Every acknowledged write is counted afterwards, by the system's sqlite3 once Zarn has stopped.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/faux_serveur.hpp"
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

// A second data folder, made as Zarn makes its own (owner-only).
fs::path dossier_prive(const fs::path& chemin) {
  fs::create_directory(chemin);
  fs::permissions(chemin, fs::perms::owner_all, fs::perm_options::replace);
  return chemin;
}

std::string compte(const fs::path& donnees) {
  return sqlite_externe(donnees / "zarn.sqlite", "SELECT count(*) FROM manga;");
}

}  // namespace

// A second folder that reaches the first one's database, or its log, under another name (a hard
// link) or after a move while the first instance runs: its start is refused before SQLite opens
// anything, and says why; the first folder's own next start is refused too while the database has
// another name. Nothing the running instance acknowledged is lost: every project is there once it
// has stopped, and opens at the next start where the database lives.
TEST(DossierUnique, UneBaseAtteinteDepuisUnSecondDossierNOuvreQuUneInstance) {
  struct Cas {
    std::string nom;
    std::vector<std::string> fichiers;  // reached from the second folder
    bool deplaces;                      // moved there; otherwise given another name there
  };
  const std::vector<Cas> cas{
      {"la base, sous un second nom", {"zarn.sqlite"}, false},
      {"son journal, sous un second nom", {"zarn.sqlite-wal"}, false},
      {"la base déplacée", {"zarn.sqlite"}, true},
      {"la base, son journal et son index déplacés", {"zarn.sqlite", "zarn.sqlite-wal", "zarn.sqlite-shm"}, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire racine;
    const fs::path a = racine.chemin() / "a", b = dossier_prive(racine.chemin() / "b");
    const auto deux_noms = [](const fs::path& f) { return f.string() + " a 2 noms (liens physiques)"; };
    std::vector<std::string> titres;
    {
      ZarnLance premier(a, {});
      creer(premier, "Avant", 20, titres);
      // The log lives while the instance runs; the second folder gets a copy of the database
      // beside it when only the log is shared.
      for (const auto& f : c.fichiers) ASSERT_TRUE(fs::exists(a / f)) << f;
      if (!c.deplaces && c.fichiers.front() != "zarn.sqlite") fs::copy_file(a / "zarn.sqlite", b / "zarn.sqlite");
      for (const auto& f : c.fichiers) c.deplaces ? fs::rename(a / f, b / f) : fs::create_hard_link(a / f, b / f);
      demarrage_refuse(b, c.deplaces
                              ? "un autre Zarn se sert déjà de la base de données " + (b / "zarn.sqlite").string()
                              : deux_noms(b / c.fichiers.front()));
      creer(premier, "Après", 20, titres);
      EXPECT_EQ(premier.titres().size(), titres.size());
    }
    const fs::path vivant = c.deplaces ? b : a;  // where the database is now
    EXPECT_EQ(compte(vivant), std::to_string(titres.size()));
    EXPECT_EQ(sqlite_externe(vivant / "zarn.sqlite", "PRAGMA integrity_check;"), "ok");
    if (!c.deplaces) {
      if (c.fichiers.front() == "zarn.sqlite") {
        demarrage_refuse(a, deux_noms(a / "zarn.sqlite"));
        EXPECT_EQ(compte(a), std::to_string(titres.size()));
      }
      fs::remove(b / c.fichiers.front());
    }
    ZarnLance relance(vivant, {});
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

// Two starts at the same moment on a folder a killed run left, its port since taken by another
// program: whichever loses the race opens on the winner's address or says the winner is still
// starting, never on the port the old run wrote. That program receives nothing (no token), and no
// output names its port.
TEST(DossierUnique, DeuxDemarragesEnsembleNeVontJamaisAuPortDUnLancementPrecedent) {
  RepertoireTemporaire d;
  FauxServeur autre;  // holds the port the killed run had written
  const std::string port_autre = ":" + std::to_string(autre.port());
  {
    Processus tue(binaire_zarn(), {}, environnement_zarn(d.chemin()));
    ASSERT_TRUE(attendre_banniere(tue)) << tue.erreurs();
    tue.signaler(SIGKILL);
    ASSERT_EQ(tue.attendre_fin(), 128 + SIGKILL);
  }
  for (int tour = 0; tour < 4; ++tour) {
    SCOPED_TRACE("tour " + std::to_string(tour));
    // As the killed run left it, but naming the other program's port.
    std::ofstream(d.chemin() / "zarn.verrou", std::ios::trunc) << autre.port();
    std::optional<Processus> deux[2];
    for (auto& p : deux) p.emplace(binaire_zarn(), std::vector<std::string>{}, environnement_zarn(d.chemin()));
    std::optional<AdresseDepart> adresses[2];
    for (int i = 0; i < 2; ++i) adresses[i] = attendre_banniere(*deux[i]);
    // One serves; the other ends, on its address or with a word.
    int servant = -1;
    for (int i = 0; i < 2; ++i)
      if (adresses[i] && deux[i]->sortie().find("Zarn est ouvert sur") != std::string::npos) servant = i;
    ASSERT_NE(servant, -1) << deux[0]->sortie() << deux[0]->erreurs() << deux[1]->sortie() << deux[1]->erreurs();
    auto& second = *deux[1 - servant];
    const auto statut = second.attendre_fin();
    if (statut == 0) {
      ASSERT_TRUE(adresses[1 - servant]) << second.sortie();
      EXPECT_EQ(adresses[1 - servant]->port, adresses[servant]->port);
    } else {
      EXPECT_EQ(statut, 1) << second.sortie() << second.erreurs();
      EXPECT_NE(second.erreurs().find("Zarn démarre déjà sur ce dossier de données"), std::string::npos)
          << second.erreurs();
    }
    for (auto& p : deux) {
      EXPECT_EQ(p->sortie().find(port_autre), std::string::npos) << p->sortie();
      EXPECT_EQ(p->erreurs().find(port_autre), std::string::npos) << p->erreurs();
    }
    deux[servant]->signaler(SIGKILL);
    deux[servant]->attendre_fin();
  }
  EXPECT_EQ(autre.nombre_requetes(), 0u);
}

// A start while the running instance stops (its last sync held by the service): it has let its
// port go, so the start opens on no address and says why; once it has ended, a start serves.
TEST(DossierUnique, UnDemarragePendantLArretDuPremierNeSOuvreNullePart) {
  FauxNuage nuage;
  RepertoireTemporaire d;
  ZarnCompte premier(nuage.adresse(), d.chemin());
  premier.connecter(nuage);
  ASSERT_EQ(premier.synchroniser()["erreur"], nullptr);
  premier.creer_manga("Kaze");  // something to send at the last run
  // The service takes the last run's fetch and answers it only when the test lets it.
  nuage.retenir();
  const auto avant = nuage.nombre_requetes();
  premier.processus->signaler(SIGTERM);
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));
  demarrage_refuse(d.chemin(), "Zarn s'arrête sur ce dossier de données");
  nuage.relacher();
  EXPECT_EQ(premier.processus->attendre_fin(), 0);
  ZarnLance relance(d.chemin(), {});
  EXPECT_EQ(relance.json_de("GET", "/api/sante")["ok"], true);
}

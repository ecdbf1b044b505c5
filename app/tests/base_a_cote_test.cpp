// The author's database beside other programs: while the real program runs, another process
// reads or writes zarn.sqlite through the system's sqlite3 tool, as a database browser or a
// backup script would. Zarn's log must stay in place, every acknowledged write must survive a
// kill, the file must stay whole, and sync and backups must go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> sauvegardes(const fs::path& donnees) {
  std::vector<fs::path> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(donnees / "sauvegardes", ec))
    if (e.path().extension() == ".sqlite") v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

// Polls bounded only so that a broken program cannot hang the test.
void attendre(const std::function<bool()>& fait) {
  for (int i = 0; i < 2000 && !fait(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct Zarn : ZarnLance {
  Zarn(const fs::path& d, std::map<std::string, std::string> variables = {})
      : ZarnLance(d, std::move(variables), SIGKILL) {
    // The start copy opens a connection of its own beside the shared one: the case that used
    // to drop the shared connection's locks.
    attendre([&] { return !sauvegardes(donnees).empty(); });
  }
  fs::path base() const { return donnees / "zarn.sqlite"; }
  int arreter(int signal) {
    processus->signaler(signal);
    return processus->attendre_fin().value_or(-1);
  }
};

std::vector<std::string> tries(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST(BaseACote, UnAutreProgrammeLitOuEcritPendantQueZarnTourne) {
  struct Cas {
    const char* nom;
    std::string sql;                     // what the other program does
    std::string sortie;                  // what it prints
    std::vector<std::string> du_dehors;  // the projects it adds
  };
  const std::vector<Cas> cas{
      {"lecture seule", "SELECT count(*) FROM manga;", "1", {}},
      {"écriture", "INSERT INTO manga (titre) VALUES ('Dehors'); SELECT count(*) FROM manga;", "2", {"Dehors"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    RepertoireTemporaire d;
    std::vector<std::string> attendus = c.du_dehors;
    {
      Zarn zarn(d.chemin());
      zarn.creer_manga("Avant");
      attendus.push_back("Avant");
      EXPECT_EQ(sqlite_externe(zarn.base(), c.sql), c.sortie);
      // The other program closed its connection: Zarn's log is still there, in use.
      EXPECT_TRUE(fs::exists(zarn.base().string() + "-wal"));
      for (const char* titre : {"Après 1", "Après 2"}) {
        zarn.creer_manga(titre);
        attendus.push_back(titre);
      }
      EXPECT_EQ(zarn.titres(), tries(attendus));
      // The other program sees what Zarn wrote since.
      EXPECT_EQ(sqlite_externe(zarn.base(), "SELECT count(*) FROM manga;"), std::to_string(attendus.size()));
      // A power cut: every acknowledged write is in the file.
      EXPECT_EQ(zarn.arreter(SIGKILL), 128 + SIGKILL);
    }
    {
      Zarn relance(d.chemin());
      EXPECT_EQ(relance.titres(), tries(attendus));
      EXPECT_EQ(relance.arreter(SIGTERM), 0) << relance.processus->erreurs();
    }
    EXPECT_EQ(sqlite_externe(d.chemin() / "zarn.sqlite", "PRAGMA integrity_check;"), "ok");
  }
}

// A project file named by a link to the live database, its log or its index: refused by path
// before it is opened, refused as no project when its bytes are sent; a settings file linked to
// the database is not read either. SQLite keeps its locks all along: another program's read
// leaves the log in place, and every acknowledged write survives a kill.
TEST(BaseACote, UnLienVersLaBaseNEstJamaisLuCommeUnFichier) {
  RepertoireTemporaire d, ailleurs;
  std::vector<std::string> attendus;
  auto lire = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  {
    Zarn zarn(d.chemin());
    zarn.creer_manga("Avant");
    attendus.push_back("Avant");
    int n = 0;
    for (const std::string suffixe : {"", "-wal", "-shm"}) {
      for (const bool symbolique : {true, false}) {
        SCOPED_TRACE(suffixe + (symbolique ? " par lien symbolique" : " par lien physique"));
        const auto lien = ailleurs.chemin() / ("projet-" + std::to_string(++n) + ".zarn");
        const fs::path cible = zarn.base().string() + suffixe;
        symbolique ? fs::create_symlink(cible, lien) : fs::create_hard_link(cible, lien);
        auto chemin = zarn.envoyer("POST", "/api/fichier-zarn/chemin", json::ecrire(Json{{"chemin", lien.string()}}));
        EXPECT_EQ(chemin.statut, 422) << chemin.corps;
        EXPECT_NE(chemin.corps.find("la base de données de Zarn en service"), std::string::npos) << chemin.corps;
        auto envoi = zarn.envoyer("POST", "/api/fichier-zarn", lire(lien));
        EXPECT_EQ(envoi.statut, 422) << envoi.corps;
        EXPECT_NE(envoi.corps.find("\"code\":\"zarn_abime\""), std::string::npos) << envoi.corps;
        EXPECT_EQ(sqlite_externe(zarn.base(), "SELECT count(*) FROM manga;"), std::to_string(attendus.size()));
        EXPECT_TRUE(fs::exists(zarn.base().string() + "-wal"));
        const std::string titre = "Après " + std::to_string(n);
        zarn.creer_manga(titre);
        attendus.push_back(titre);
      }
    }
    EXPECT_EQ(zarn.titres(), tries(attendus));
    EXPECT_EQ(zarn.arreter(SIGKILL), 128 + SIGKILL);
  }
  // The account's settings file made a link to the database before a start: the database has two
  // names, so nothing starts, and nothing is read or written (the log the kill left included).
  fs::remove_all(ailleurs.chemin());
  fs::create_hard_link(d.chemin() / "zarn.sqlite", d.chemin() / "compte.json");
  const auto journal_avant = lire(d.chemin() / "zarn.sqlite-wal");
  {
    Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
    EXPECT_EQ(zarn.attendre_fin(), 1) << zarn.sortie();
    EXPECT_NE(zarn.erreurs().find("zarn.sqlite a 2 noms (liens physiques)"), std::string::npos) << zarn.erreurs();
  }
  EXPECT_EQ(lire(d.chemin() / "zarn.sqlite-wal"), journal_avant);
  fs::remove(d.chemin() / "compte.json");
  Zarn relance(d.chemin());
  EXPECT_EQ(relance.titres(), tries(attendus));
  EXPECT_EQ(relance.arreter(SIGTERM), 0) << relance.processus->erreurs();
  EXPECT_EQ(sqlite_externe(d.chemin() / "zarn.sqlite", "PRAGMA integrity_check;"), "ok");
}

// The built-in dictation's models are named from outside (ZARN_DICTEE_MODELES), and the decoder
// opens and closes their files by name inside Zarn: a model one of whose files leads to the live
// database, its log or its index, by a symbolic or a hard link, is refused before the decoder opens
// anything. SQLite keeps its locks all along: another program's read leaves the log in place, and
// every acknowledged write survives a kill. A model made of links to a real one loads.
TEST(BaseACote, UnModeleDeDicteeLieALaBaseEstRefuse) {
  RepertoireTemporaire d, modeles;
  const fs::path reel = "/usr/share/pocketsphinx/model/en-us";
  // `langue`'s model: every file a link to the real model's, but `remplace` (below the language's
  // folder) a link to `cible`.
  auto modele = [&](const std::string& langue, const fs::path& remplace, const fs::path& cible, bool symbolique) {
    const fs::path dossier = modeles.chemin() / langue;
    fs::create_directories(dossier / langue);
    for (const auto& e : fs::directory_iterator(reel / "en-us"))
      fs::create_symlink(e.path(), dossier / langue / e.path().filename());
    fs::create_symlink(reel / "en-us.lm.bin", dossier / (langue + ".lm.bin"));
    fs::create_symlink(reel / "cmudict-en-us.dict", dossier / ("cmudict-" + langue + ".dict"));
    if (remplace.empty()) return;
    fs::remove(dossier / remplace);
    symbolique ? fs::create_symlink(cible, dossier / remplace) : fs::create_hard_link(cible, dossier / remplace);
  };
  modele("en-us", {}, {}, true);
  std::vector<std::string> attendus;
  {
    Zarn zarn(d.chemin(), {{"ZARN_DICTEE_MODELES", modeles.chemin().string()}});
    zarn.creer_manga("Avant");
    attendus.push_back("Avant");
    struct Cas {
      std::string langue;
      fs::path fichier;  // below the language's folder
      std::string suffixe;
      bool symbolique;
    };
    for (const auto& c : std::vector<Cas>{{"de-de", "cmudict-de-de.dict", "", true},
                                          {"fr-fr", "fr-fr.lm.bin", "-wal", false},
                                          {"it-it", "it-it/mdef", "-shm", true},
                                          {"es-es", "es-es/noisedict", "", false}}) {
      SCOPED_TRACE(c.langue);
      modele(c.langue, c.fichier, zarn.base().string() + c.suffixe, c.symbolique);
      const auto r =
          zarn.envoyer("POST", "/api/dictee/natif/prechauffer", json::ecrire(Json{{"langue", c.langue.substr(0, 2)}}));
      EXPECT_EQ(r.corps, R"({"code":"langue_absente","pret":false})");
      EXPECT_TRUE(
          zarn.processus->attendre_ligne("modèle refusé : " + (modeles.chemin() / c.langue / c.fichier).string() +
                                         " mène à la base de données de Zarn en service"))
          << zarn.processus->sortie();
      EXPECT_EQ(sqlite_externe(zarn.base(), "SELECT count(*) FROM manga;"), std::to_string(attendus.size()));
      EXPECT_TRUE(fs::exists(zarn.base().string() + "-wal"));
      const std::string titre = "Après " + c.langue;
      zarn.creer_manga(titre);
      attendus.push_back(titre);
    }
    // The decoder reaches the held files through links of its own, and loads.
    EXPECT_EQ(zarn.envoyer("POST", "/api/dictee/natif/prechauffer", R"({"langue":"en"})").corps,
              R"({"code":null,"pret":true})");
    EXPECT_EQ(zarn.titres(), tries(attendus));
    EXPECT_EQ(zarn.arreter(SIGKILL), 128 + SIGKILL);
  }
  // The models' other names for the database and its log go first: a start refuses a database
  // with two names.
  fs::remove_all(modeles.chemin());
  Zarn relance(d.chemin());
  EXPECT_EQ(relance.titres(), tries(attendus));
  EXPECT_EQ(relance.arreter(SIGTERM), 0) << relance.processus->erreurs();
  EXPECT_EQ(sqlite_externe(d.chemin() / "zarn.sqlite", "PRAGMA integrity_check;"), "ok");
}

// While another program holds a write, a write waits its 5 s and then says that another program
// uses the database, having changed nothing; a start under another program's exclusive lock says
// so and names the file.
TEST(BaseACote, UnAutreProgrammeQuiTientLaBaseEstNomme) {
  RepertoireTemporaire d;
  {
    Zarn zarn(d.chemin());
    zarn.creer_manga("Avant");
    {
      AutreConnexion dehors(zarn.base(), "BEGIN IMMEDIATE; INSERT INTO manga (titre) VALUES ('Dehors');");
      auto r = zarn.envoyer("POST", "/api/mangas", R"("Pendant")");
      EXPECT_EQ(r.statut, 503) << r.corps;
      EXPECT_EQ(r.corps, R"({"code":"base_occupee","message":"Un autre programme utilise la base de données de Zarn. )"
                         R"(Rien n'a été changé : réessaie quand il l'aura libérée."})");
    }
    zarn.creer_manga("Après");
    EXPECT_EQ(zarn.titres(), (std::vector<std::string>{"Après", "Avant"}));
    EXPECT_EQ(zarn.arreter(SIGTERM), 0) << zarn.processus->erreurs();
  }
  AutreConnexion exclusif(d.chemin() / "zarn.sqlite", "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
  Processus zarn(binaire_zarn(), {}, environnement_zarn(d.chemin()));
  EXPECT_EQ(zarn.attendre_fin(), 1);
  EXPECT_EQ(zarn.erreurs(), "Error: Base(un autre programme utilise la base de données " +
                                (d.chemin() / "zarn.sqlite").string() +
                                " : fermez-le ou attendez qu'il ait fini, puis relancez Zarn)\n");
  EXPECT_EQ(zarn.sortie().find(BANNIERE_ZARN), std::string::npos);
}

// A device that only receives: the rows come through the sync cycle's own connection, and the
// copy at shutdown holds them, after another program looked at the file.
TEST(BaseACote, UneReceptionSeuleEstCopieeALArret) {
  FauxNuage nuage;
  RepertoireTemporaire da, db;
  const std::map<std::string, std::string> variables{{"ZARN_NUAGE_ADRESSE", nuage.adresse()},
                                                     {"ZARN_COMPTE_BOUCLE_S", "3600,3600"}};
  Zarn a(da.chemin(), variables), b(db.chemin(), variables);
  connecter_nuage(a, nuage);
  a.creer_manga("Kaze");
  EXPECT_EQ(a.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  const std::string phrase = a.json_de("GET", "/api/compte/cle")["phrase"];

  connecter_nuage(b, nuage);
  EXPECT_EQ(sqlite_externe(b.base(), "SELECT count(*) FROM manga;"), "0");
  EXPECT_EQ(b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", phrase}}))["erreur"], nullptr);
  EXPECT_EQ(b.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  EXPECT_EQ(b.titres(), std::vector<std::string>{"Kaze"});
  // A copy now: from here on, B's only change is what it receives.
  b.json_de("POST", "/api/sauvegardes");
  const auto avant = sauvegardes(db.chemin()).size();

  a.creer_manga("Uta");
  EXPECT_EQ(a.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  EXPECT_EQ(b.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  EXPECT_EQ(b.titres(), (std::vector<std::string>{"Kaze", "Uta"}));

  EXPECT_EQ(b.arreter(SIGTERM), 0) << b.processus->erreurs();
  EXPECT_NE(b.processus->sortie().find("base copiée à l'arrêt"), std::string::npos) << b.processus->sortie();
  const auto copies = sauvegardes(db.chemin());
  ASSERT_EQ(copies.size(), avant + 1);
  EXPECT_EQ(
      sqlite_externe(copies.back(), "SELECT group_concat(titre, '|') FROM (SELECT titre FROM manga ORDER BY titre);"),
      "Kaze|Uta");
  EXPECT_EQ(sqlite_externe(db.chemin() / "zarn.sqlite", "PRAGMA integrity_check;"), "ok");
}

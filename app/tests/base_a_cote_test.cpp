// The author's database beside other programs: while the real program runs, another process
// reads or writes zarn.sqlite through the system's sqlite3 tool, as a database browser or a
// backup script would. Zarn's log must stay in place, every acknowledged write must survive a
// kill, the file must stay whole, and sync and backups must go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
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

struct Zarn {
  const fs::path donnees;
  std::optional<Processus> processus;
  AdresseDepart adresse;

  Zarn(const fs::path& d, std::map<std::string, std::string> variables = {})
      : donnees(d), adresse(lancer_zarn(processus, d, std::move(variables))) {
    // The start copy opens a connection of its own beside the shared one: the case that used
    // to drop the shared connection's locks.
    attendre([&] { return !sauvegardes(donnees).empty(); });
  }
  ~Zarn() {
    if (processus && !processus->attendre_fin(std::chrono::milliseconds(0))) {
      processus->signaler(SIGKILL);
      processus->attendre_fin();
    }
  }
  fs::path base() const { return donnees / "zarn.sqlite"; }
  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {}, bool session = true) const {
    return envoyer_zarn(adresse, std::move(methode), std::move(cible), std::move(corps), session);
  }
  Json json_de(std::string methode, std::string cible, std::string corps = {}) const {
    auto r = envoyer(std::move(methode), cible, std::move(corps));
    EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
    return json::lire(r.corps).value_or(Json());
  }
  void creer_manga(const std::string& titre) const { json_de("POST", "/api/mangas", json::ecrire(Json(titre))); }
  std::vector<std::string> titres() const {
    std::vector<std::string> t;
    for (const auto& m : json_de("GET", "/api/mangas")) t.push_back(m["titre"]);
    std::sort(t.begin(), t.end());
    return t;
  }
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

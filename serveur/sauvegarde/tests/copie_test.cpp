#include "serveur/sauvegarde/copie.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "kit_test/repertoire.hpp"
#include "noyau/journal.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/sauvegarde/dossier.hpp"

using namespace zarn;
using namespace zarn::sauvegarde;
namespace fs = std::filesystem;

namespace {

struct Fixture {
  test::RepertoireTemporaire donnees;
  BasePartagee base;
  fs::path dossier;
  Fixture() {
    auto b = ouvrir_base(donnees.chemin());
    if (!b) throw std::runtime_error(debug_erreur(b.error()));
    base = *b;
    dossier = donnees.chemin() / "sauvegardes";
  }
  std::size_t nombre() const { return lister_sauvegardes(dossier)->size(); }
  void ecrire_un_manga() {
    ASSERT_TRUE(avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Essai')"); }));
  }
};

}  // namespace

TEST(SauvegardeCopie, CopieCompleteLisibleParLeSeulProprietaire) {
  Fixture f;
  f.ecrire_un_manga();
  auto r = sauvegarder_base(f.base, f.dossier);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  auto liste = lister_sauvegardes(f.dossier);
  ASSERT_EQ(liste->size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat(liste->front().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A plain file, as a VACUUM INTO copy is: no write-ahead log needed to read it.
  std::ifstream octets(liste->front(), std::ios::binary);
  char entete[20] = {};
  octets.read(entete, sizeof entete);
  EXPECT_EQ(entete[18], 1);
  EXPECT_EQ(entete[19], 1);
  sqlite3* lecture = nullptr;
  ASSERT_EQ(sqlite3_open_v2(liste->front().c_str(), &lecture, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(lecture, "PRAGMA integrity_check", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(lecture);
  EXPECT_FALSE(fs::exists(liste->front().string() + "-wal"));
  auto copie = ouvrir_connexion(liste->front());
  ASSERT_TRUE(copie);
  EXPECT_EQ((*copie)->execAndGet("SELECT count(*) FROM manga").getInt(), 1);
  EXPECT_EQ((*copie)->execAndGet("PRAGMA user_version").getInt(), 28);
}

// The copy reads on a connection of its own: it ends while the shared connection holds its lock
// inside a write transaction, and holds what was committed, not what is being written.
TEST(SauvegardeCopie, CopieSansAttendreLeVerrouNiLEcritureEnCours) {
  Fixture f;
  f.ecrire_un_manga();
  auto r = avec_base(f.base, [&](Connexion& c) -> Resultat<void> {
    TransactionEcriture transaction(c);
    c.exec("INSERT INTO manga (titre) VALUES ('En cours')");
    auto copie = std::async(std::launch::async, [&] { return copier_fichier_base(f.base.etat_->chemin, f.dossier); });
    if (copie.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
      return Echec(Erreur::interne("la copie attend le verrou"));
    auto fait = copie.get();
    EXPECT_TRUE(fait.copie);
    return std::move(fait.resultat);
  });
  ASSERT_TRUE(r) << debug_erreur(r.error());
  auto liste = lister_sauvegardes(f.dossier);
  ASSERT_EQ(liste->size(), 1u);
  auto copie = ouvrir_connexion(liste->front());
  ASSERT_TRUE(copie);
  EXPECT_EQ((*copie)->execAndGet("SELECT group_concat(titre) FROM manga").getString(), "Essai");
}

TEST(SauvegardeCopie, CopieDuDemarrageSelonLAgeDeLaDerniere) {
  Fixture f;
  struct Cas {
    std::optional<std::chrono::seconds> age;  // absent: no backup yet
    bool copie;
  };
  for (const auto& c : std::vector<Cas>{{std::nullopt, true},
                                        {std::chrono::seconds(3599), false},
                                        {std::chrono::seconds(3700), true},
                                        {std::chrono::seconds(-600), false}}) {
    fs::remove_all(f.dossier);
    if (c.age) {
      fs::create_directories(f.dossier);
      auto p = f.dossier / "zarn-20200101-000000.000.sqlite";
      std::ofstream(p) << "x";
      fs::last_write_time(p, fs::file_time_type::clock::now() - *c.age);
    }
    auto avant = f.nombre();
    ASSERT_TRUE(copier_si_ancienne(f.base, f.dossier));
    EXPECT_EQ(f.nombre(), avant + (c.copie ? 1 : 0)) << (c.age ? c.age->count() : -1);
  }
}

// Periodic passes and the shutdown copy only what changed since the newest copy, whichever
// path made it; with no copy or start decision known, they copy.
TEST(SauvegardeCopie, CopieSeulementApresUnChangementDepuisLaDerniere) {
  Fixture f;
  auto copiee = copier_si_changee(f.base, f.dossier);
  ASSERT_TRUE(copiee);
  EXPECT_TRUE(*copiee);
  EXPECT_EQ(f.nombre(), 1u);
  EXPECT_FALSE(*copier_si_changee(f.base, f.dossier));
  f.ecrire_un_manga();
  EXPECT_TRUE(*copier_si_changee(f.base, f.dossier));
  EXPECT_EQ(f.nombre(), 2u);
  // A copy on request counts too.
  f.ecrire_un_manga();
  ASSERT_TRUE(sauvegarder_base(f.base, f.dossier));
  EXPECT_FALSE(*copier_si_changee(f.base, f.dossier));
  EXPECT_EQ(f.nombre(), 3u);
}

// What another connection commits (a sync cycle's receive, an import, another program) counts as
// a change as much as the shared connection's writes; a copy's own folding of the log does not.
TEST(SauvegardeCopie, EcritureDUneAutreConnexionCopiee) {
  Fixture f;
  ASSERT_TRUE(*copier_si_changee(f.base, f.dossier));
  EXPECT_FALSE(*copier_si_changee(f.base, f.dossier));
  {
    auto autre = ouvrir_connexion(f.base.etat_->chemin);
    ASSERT_TRUE(autre);
    (*autre)->exec("INSERT INTO manga (titre) VALUES ('Reçu')");
  }
  EXPECT_TRUE(*copier_si_changee(f.base, f.dossier));
  EXPECT_FALSE(*copier_si_changee(f.base, f.dossier));
  auto liste = lister_sauvegardes(f.dossier);
  ASSERT_EQ(liste->size(), 2u);
  auto copie = ouvrir_connexion(liste->back());
  ASSERT_TRUE(copie);
  EXPECT_EQ((*copie)->execAndGet("SELECT group_concat(titre) FROM manga").getString(), "Reçu");
}

// A start without a change after a recent copy, then a stop: nothing is copied at either end.
TEST(SauvegardeCopie, DemarrageEtArretSansChangementNeCopientRien) {
  Fixture f;
  const auto rouvrir = [&] { return *ouvrir_base(f.donnees.chemin()); };  // the next start
  ASSERT_TRUE(sauvegarder_base(f.base, f.dossier));
  const BasePartagee relance = rouvrir();
  ASSERT_TRUE(copier_si_ancienne(relance, f.dossier));
  EXPECT_FALSE(*copier_si_changee(relance, f.dossier));
  EXPECT_EQ(f.nombre(), 1u);
  // A failed start copy leaves the count at 0: nothing is copied until the first change.
  fs::remove_all(f.dossier);
  std::ofstream(f.dossier) << "un fichier à la place du dossier";
  const BasePartagee echec = rouvrir();
  EXPECT_FALSE(copier_si_ancienne(echec, f.dossier));
  fs::remove(f.dossier);
  EXPECT_FALSE(*copier_si_changee(echec, f.dossier));
  ASSERT_TRUE(avec_base(echec, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Après')"); }));
  EXPECT_TRUE(*copier_si_changee(echec, f.dossier));
}

TEST(SauvegardeCopie, TacheDeFondCopieAuDemarrageEtApresUnChangement) {
  Fixture f;
  {
    TacheCopies tache({f.base, f.dossier}, std::chrono::milliseconds(50));
    // Polls bounded only so that a broken task cannot hang the test.
    const auto attendre = [](const std::function<bool()>& fait) {
      for (int i = 0; i < 2000 && !fait(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    attendre([&] { return tache.passages() >= 2; });
    ASSERT_GE(tache.passages(), 2u);
    EXPECT_EQ(f.nombre(), 1u);  // the start's copy; two passes over no change copied nothing
    f.ecrire_un_manga();
    attendre([&] { return f.nombre() >= 2; });
    EXPECT_EQ(f.nombre(), 2u);
    // Another connection's write is copied at the next pass too.
    auto autre = ouvrir_connexion(f.base.etat_->chemin);
    ASSERT_TRUE(autre);
    (*autre)->exec("INSERT INTO manga (titre) VALUES ('Reçu')");
    attendre([&] { return f.nombre() >= 3; });
    EXPECT_EQ(f.nombre(), 3u);
  }
}

TEST(SauvegardeCopie, EchecDuDemarrageJournalise) {
  Fixture f;
  std::ofstream(f.dossier) << "un fichier à la place du dossier";
  journal::Capture capture;
  {
    TacheCopies tache({f.base, f.dossier}, std::chrono::hours(1));
    for (int i = 0; i < 200 && !capture.contient("copie du démarrage impossible"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(capture.contient("copie du démarrage impossible"));
}

TEST(SauvegardeCopie, Routes) {
  Fixture f;
  // A server over the same database, with backups active in `dossier` or not.
  auto serveur = [&](std::optional<fs::path> dossier) {
    EtatServeur etat;
    etat.base = f.base;
    etat.dossier_sauvegardes = std::move(dossier);
    return std::make_unique<test::ServeurEssai>(routeur_api(etat));
  };
  {
    auto s = serveur(std::nullopt);
    auto refus = s->envoyer(s->requete("GET", "/api/sauvegardes"));
    EXPECT_EQ(refus.statut, 422);
    EXPECT_EQ(refus.corps, R"({"code":"refuse","message":"Les sauvegardes ne sont pas actives ici."})");
    EXPECT_EQ(s->envoyer(s->requete("POST", "/api/sauvegardes")).statut, 422);
  }
  {
    auto s = serveur(f.dossier);
    auto vide = s->envoyer(s->requete("GET", "/api/sauvegardes"));
    EXPECT_EQ(vide.statut, 200);
    EXPECT_NE(vide.corps.find(R"("derniere":null,"nombre":0)"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.dossier));

    auto faite = s->envoyer(s->requete("POST", "/api/sauvegardes"));
    EXPECT_EQ(faite.statut, 200);
    EXPECT_NE(faite.corps.find(R"("nombre":1)"), std::string::npos);
    EXPECT_EQ(faite.corps.find(R"("derniere":null)"), std::string::npos);
  }
  std::ofstream(f.donnees.chemin() / "bloque") << "x";
  auto s = serveur(f.donnees.chemin() / "bloque" / "sous");
  EXPECT_EQ(s->envoyer(s->requete("POST", "/api/sauvegardes")).statut, 500);
}

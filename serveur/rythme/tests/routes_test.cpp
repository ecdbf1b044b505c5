/*
 * Checks the rhythm stream's route over HTTP, then the stream's body on its own. The first three
 * tests go through a Banc, which ties a server, a hub and a scripted engine together: a signal the
 * test sends through the engine's rappel comes back to the client as data lines. The rappel's
 * return value travels the other way and tells the engine whether to go on. The last test has no
 * server or engine: it publishes to the hub and reads what a recording writer received.
 */
#include "serveur/rythme/routes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/rythme/flux.hpp"
#include "serveur/rythme/hub.hpp"
#include "serveur/rythme/tests/moteur_scripte.hpp"

using namespace zarn;
using namespace zarn::rythme;
using namespace std::chrono_literals;

namespace {

struct Banc {
  // Member order matters: the hub is built from the engine, and etat() reads the hub while the
  // server is being initialised.
  std::shared_ptr<rythme::test::MoteurScripte> moteur = std::make_shared<rythme::test::MoteurScripte>();
  std::shared_ptr<HubRythme> hub = HubRythme::creer(moteur);
  zarn::test::ServeurEssai serveur{routeur_api(etat())};

  EtatServeur etat() const {
    EtatServeur e;
    e.rythme = hub;
    return e;
  }
};

bool entete(const zarn::test::FluxTest& f, std::string_view nom, std::string_view valeur) {
  // Both comparisons are exact, case included; with a repeated header, one matching value is
  // enough.
  for (const auto& [n, v] : f.entetes())
    if (n == nom && v == valeur) return true;
  return false;
}

}  // namespace

TEST(FluxRythme, DernierEtatPuisEvenements) {
  Banc b;
  zarn::test::FluxTest flux(b.serveur.port(), b.serveur.requete("GET", "/api/rythme/flux"));
  ASSERT_EQ(flux.statut(), 200);
  EXPECT_TRUE(entete(flux, "content-type", "text/event-stream"));
  EXPECT_TRUE(entete(flux, "cache-control", "no-cache"));
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"etat","etat":"silence"})");
  EXPECT_EQ(b.moteur->demandes, std::vector<bool>{false});
  // 29 level measures, 0 to 700 in steps of 25, come before the jump from 1 to 2.5 at 725.
  for (std::uint64_t t = 0; t <= 700; t += 25) ASSERT_TRUE(b.moteur->envoyer(MesureRythme{1, 1, t}));
  ASSERT_TRUE(b.moteur->envoyer(MesureRythme{2.5f, 1, 725}));
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"etat","etat":"ecoute"})");
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"bat","f":0.75,"gros":false})");

  // A second stream asking with demander=1 shares the running engine and starts at "ecoute".
  zarn::test::FluxTest autre(b.serveur.port(), b.serveur.requete("GET", "/api/rythme/flux?demander=1&x=y"));
  EXPECT_EQ(autre.prochain(), R"(data: {"t":"etat","etat":"ecoute"})");
  EXPECT_EQ(b.moteur->demarrages(), 1u);
}

TEST(FluxRythme, RequetesRefusees) {
  Banc b;
  // 256 is one past the largest accepted value, 255, and a repeated parameter is refused even when
  // both values agree.
  for (std::string requete : {"demander=", "demander=abc", "demander=256", "demander=-1", "demander=1&demander=1"}) {
    auto r = b.serveur.envoyer(b.serveur.requete("GET", "/api/rythme/flux?" + requete));
    EXPECT_EQ(r.statut, 400) << requete;
    EXPECT_NE(r.corps.find("demander"), std::string::npos) << requete;
  }
  // Checked before the valid request below, which may start the engine.
  EXPECT_EQ(b.moteur->demarrages(), 0u) << "un refus ne démarre rien";
  zarn::test::FluxTest f(b.serveur.port(), b.serveur.requete("GET", "/api/rythme/flux?demander=255"));
  EXPECT_EQ(f.statut(), 200);
}

// The client goes away: its receiver goes with it, and the engine's next signal is told to stop.
TEST(FluxRythme, LeClientQuiPartArreteLeMoteur) {
  Banc b;
  {
    zarn::test::FluxTest flux(b.serveur.port(), b.serveur.requete("GET", "/api/rythme/flux"));
    // Waiting for the first event ensures the stream is up before a signal is sent through the
    // rappel.
    ASSERT_TRUE(flux.prochain());
    EXPECT_TRUE(b.moteur->envoyer(EncoreRythme{}));
    flux.fermer();
  }
  const auto limite = std::chrono::steady_clock::now() + 10s;
  bool arrete = false;
  while (!arrete && std::chrono::steady_clock::now() < limite) {
    arrete = !b.moteur->envoyer(EncoreRythme{});
    if (!arrete) std::this_thread::sleep_for(10ms);  // polls the hub until the stream has let go
  }
  EXPECT_TRUE(arrete);
  EXPECT_FALSE(b.hub->demarre());
}

namespace {

// A writer that records what the stream writes, open until the test closes it.
struct EcrivainEnregistreur final : http::EcrivainFlux {
  // An event without a name is recorded with a leading "|", which keeps it distinct from a
  // comment's ":".
  bool envoyer(std::string_view ev, std::string_view d) override {
    std::lock_guard l(m);
    lignes.push_back(std::string(ev) + "|" + std::string(d));
    cv.notify_all();
    return !ferme;
  }
  bool commentaire(std::string_view t) override {
    std::lock_guard l(m);
    lignes.push_back(":" + std::string(t));
    cv.notify_all();
    return !ferme;
  }
  bool ouvert() const override {
    std::lock_guard l(m);
    return !ferme;
  }
  // Returns at once instead of waiting out the delay.
  bool attendre_fin(std::chrono::milliseconds) override { return ouvert(); }
  mutable std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> lignes;
  bool ferme = false;
};

}  // namespace

// A quiet stream sends the keep-alive comment after each quiet spell, between its events.
TEST(FluxRythme, VeilleSurUnFluxCalme) {
  auto hub = HubRythme::creer(nullptr);
  EcrivainEnregistreur e;
  // The capture prepares the body on the test's thread, before the new thread runs it.
  std::thread fil([&, corps = preparer_flux_rythme(*hub, 0, 200ms)] { corps(e); });
  auto attendre = [&](std::size_t n) {
    std::unique_lock l(e.m);
    return e.cv.wait_for(l, 10s, [&] { return e.lignes.size() >= n; });
  };
  ASSERT_TRUE(attendre(2));
  hub->publier(EvenementRythme::de_etat(ETAT_ECOUTE));
  ASSERT_TRUE(attendre(4));
  {
    std::lock_guard l(e.m);
    // From here the writer answers false, which lets the body return and the join finish.
    e.ferme = true;
  }
  fil.join();
  ASSERT_GE(e.lignes.size(), 4u);
  EXPECT_EQ(e.lignes[0], R"(|{"t":"etat","etat":"silence"})");
  EXPECT_EQ(e.lignes[1], ":");
  // Counted, not looked up by position, since keep-alives may land on either side of it.
  EXPECT_EQ(std::count(e.lignes.begin(), e.lignes.end(), R"(|{"t":"etat","etat":"ecoute"})"), 1);
  // All but the two states must be keep-alives: 4 lines means 2 of them.
  EXPECT_EQ(std::count(e.lignes.begin(), e.lignes.end(), ":"), static_cast<long>(e.lignes.size()) - 2);
}

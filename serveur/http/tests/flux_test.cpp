/*
 * Checks event streams end to end, from the text of one event to what a client reads on a real
 * socket. A test registers a stream route whose handler prepares a body; the server runs that body
 * with a writer, and the client reads the result block by block. The test and the body share state
 * by reference, so the test can ask for more events and learn how the body ended. That state must
 * outlive the server, which is why it is declared first in each test that uses it.
 */
#include "serveur/http/flux.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "serveur/communs/anneau_diffusion.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"

using namespace zarn;
using namespace zarn::http;

namespace {

// A stream that sends two events, then one more each time the test asks, until it ends.
struct Source {
  // The total wanted, not an increment: the body keeps its own count and sends until it reaches
  // this one.
  std::atomic<int> a_envoyer{0};
  std::atomic<bool> termine{false};
  // Fulfilled once, when the body ends; a second stream on the same Source would make set_value
  // throw.
  std::promise<void> fin;
  // Starts true, so that a false read later proves the send made after the end was tried and
  // refused.
  bool envoi_apres_fin = true;
};

Routeur routeur_flux(Source& src) {
  Routeur r = routeur_api(EtatServeur{});
  r.ajouter_flux(Methode::Get, "/api/essai/flux", [&src](const Requete& q) -> CorpsFlux {
    return [&src, langue = q.langue](EcrivainFlux& e) {
      e.envoyer("battement", "{\"n\":1}");
      e.envoyer("", "ligne un\nligne deux");
      e.commentaire("veille");
      e.commentaire("");
      int envoyes = 0;
      // The loop goes on while the wait returns true; the short delay bounds how long a new
      // a_envoyer value goes unnoticed.
      while (e.attendre_fin(std::chrono::milliseconds(10))) {
        while (envoyes < src.a_envoyer) e.envoyer("langue", langue + std::to_string(++envoyes));
      }
      src.envoi_apres_fin = e.envoyer("tard", "x");
      src.termine = true;
      // Comes last: the test waits on this promise before it reads envoi_apres_fin, a plain bool
      // that would otherwise be a data race.
      src.fin.set_value();
    };
  });
  return r;
}

}  // namespace

// A blank line closes each event. An empty name leaves out the event line, a newline splits the
// data over several data lines, and empty data still writes one.
TEST(Flux, FormatDesEvenements) {
  EXPECT_EQ(formater_evenement("a", "b"), "event: a\ndata: b\n\n");
  EXPECT_EQ(formater_evenement("", "x\ny"), "data: x\ndata: y\n\n");
  EXPECT_EQ(formater_evenement("", ""), "data: \n\n");
}

TEST(Flux, RecoitLesEvenementsEtFinitALArret) {
  Source src;
  test::ServeurEssai s(routeur_flux(src));
  test::FluxTest flux(s.port(), s.requete("GET", "/api/essai/flux", "", {{"x-zarn-langue", "es"}}));
  ASSERT_EQ(flux.statut(), 200);
  bool type_flux = false;
  for (const auto& [n, v] : flux.entetes()) type_flux = type_flux || (n == "content-type" && v == "text/event-stream");
  EXPECT_TRUE(type_flux);
  int securite = 0;
  // The comparison is added as 0 or 1, so the sum is 2 when each of the two headers comes once.
  for (const auto& [n, v] : flux.entetes()) securite += n == "x-frame-options" || n == "content-security-policy";
  EXPECT_EQ(securite, 2);

  EXPECT_EQ(flux.prochain(), "event: battement\ndata: {\"n\":1}");
  EXPECT_EQ(flux.prochain(), "data: ligne un\ndata: ligne deux");
  EXPECT_EQ(flux.prochain(), ": veille");
  EXPECT_EQ(flux.prochain(), ":");
  src.a_envoyer = 2;
  EXPECT_EQ(flux.prochain(), "event: langue\ndata: es1");
  EXPECT_EQ(flux.prochain(), "event: langue\ndata: es2");

  // A plain request still works beside the open stream.
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/sante")).statut, 200);

  // Stopping runs on another thread so that this one can read the end of the stream meanwhile.
  auto arret = std::async(std::launch::async, [&] { s.serveur().arreter(); });
  EXPECT_EQ(flux.prochain(), std::nullopt);
  arret.get();
  ASSERT_EQ(src.fin.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(src.envoi_apres_fin);
}

TEST(Flux, LeClientQuiPartFinitLeFlux) {
  Source src;
  test::ServeurEssai s(routeur_flux(src));
  {
    test::FluxTest flux(s.port(), s.requete("GET", "/api/essai/flux"));
    ASSERT_EQ(flux.prochain(), "event: battement\ndata: {\"n\":1}");
    flux.fermer();
  }
  // Here the server is still running: only the client's departure can end the body.
  ASSERT_EQ(src.fin.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(src.envoi_apres_fin);
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/sante")).statut, 200);
}

TEST(Flux, GardesAvantLeFlux) {
  Source src;
  test::ServeurEssai s(routeur_flux(src));
  test::RequeteTest r;
  r.cible = "/api/essai/flux";
  auto rep = s.envoyer(r);
  EXPECT_EQ(rep.statut, 401);
  rep = s.envoyer(s.requete("POST", "/api/essai/flux"));
  EXPECT_EQ(rep.statut, 405);
  EXPECT_FALSE(src.termine);
}

// The stream's preparation (its subscription) is done before the client sees the head: an event
// sent the instant the head is read reaches the client, however slow the subscription is.
TEST(Flux, AbonneAvantLaTete) {
  AnneauDiffusion<std::string> anneau(8);
  Routeur r = routeur_api(EtatServeur{});
  r.ajouter_flux(Methode::Get, "/api/essai/flux", [&anneau](const Requete&) -> CorpsFlux {
    // A slow subscription widens the window in which a head written first would lose the event.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto abonne = std::make_shared<AnneauDiffusion<std::string>::Abonne>(anneau.abonner());
    // The shared pointer keeps the subscriber made during preparation alive for as long as the
    // body that reads it.
    return [abonne](EcrivainFlux& e) {
      // The bounded wait lets the loop look at ouvert() again when no message comes.
      while (e.ouvert())
        if (auto m = abonne->recevoir(std::chrono::milliseconds(50))) e.envoyer("", *m);
    };
  });
  test::ServeurEssai s(std::move(r));
  // The number in each message tells the rounds apart: an event left from round 0 would fail round
  // 1, which expects "data: n1".
  for (int i = 0; i < 3; ++i) {
    test::FluxTest flux(s.port(), s.requete("GET", "/api/essai/flux"));
    ASSERT_EQ(flux.statut(), 200);
    EXPECT_TRUE(anneau.envoyer("n" + std::to_string(i)));
    EXPECT_EQ(flux.prochain(), "data: n" + std::to_string(i));
    flux.fermer();
  }
}

// A preparation that fails or gives no body still opens the stream, which then ends; the server
// goes on serving.
TEST(Flux, PreparationSansCorpsOuEnEchec) {
  Routeur r = routeur_api(EtatServeur{});
  r.ajouter_flux(Methode::Get, "/api/essai/vide", [](const Requete&) { return CorpsFlux{}; });
  r.ajouter_flux(Methode::Get, "/api/essai/casse", [](const Requete&) -> CorpsFlux { throw std::runtime_error("x"); });
  test::ServeurEssai s(std::move(r));
  for (const char* chemin : {"/api/essai/vide", "/api/essai/casse"}) {
    test::FluxTest flux(s.port(), s.requete("GET", chemin));
    EXPECT_EQ(flux.statut(), 200) << chemin;
    EXPECT_EQ(flux.prochain(), std::nullopt) << chemin;
  }
  EXPECT_EQ(s.envoyer(s.requete("GET", "/api/sante")).statut, 200);
}

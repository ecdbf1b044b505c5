// A handler learns that its client left: the connection's end raises the request's abandon,
// while a client that sends its next request early (pipelining) has not left.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "kit_test/connexion_brute.hpp"
#include "serveur/http/tests/test_commun.hpp"

using namespace zarn;
using namespace zarn::http;

namespace {

// What the handler saw: it waits for its abandon, or until the test lets it go.
struct Temoin {
  std::mutex verrou;
  std::condition_variable signal;
  bool entre = false;
  bool lache = false;
  std::optional<bool> abandon;

  ReponseHttp gerer(const Requete& q) {
    std::unique_lock<std::mutex> l(verrou);
    entre = true;
    signal.notify_all();
    // The flag is set from the network thread, which does not know this condition: look again
    // now and then, within a bound.
    for (int k = 0; k < 1000 && !lache && !q.abandon->demande(); ++k) signal.wait_for(l, std::chrono::milliseconds(10));
    abandon = q.abandon->demande();
    signal.notify_all();
    return ReponseHttp{200, {{"content-type", "text/plain"}}, "fini"};
  }
  bool attendre(const std::function<bool()>& condition) {
    std::unique_lock<std::mutex> l(verrou);
    return signal.wait_for(l, std::chrono::seconds(20), condition);
  }
};

std::string requete(const test::ServeurEssai& s, std::string_view chemin) {
  return "GET " + std::string(chemin) + " HTTP/1.1\r\nHost: " + s.hote() + "\r\n" + s.ligne_jeton() + "\r\n\r\n";
}

TEST(Abandon, LeClientQuiPartLeveLAbandon) {
  Temoin t;
  Routeur r;
  r.get("/api/long", [&](const Requete& q) { return t.gerer(q); }, {.execution = Execution::Longue});
  test::ServeurEssai s(std::move(r));
  test::ConnexionBrute c(s.port());
  ASSERT_TRUE(c.envoyer(requete(s, "/api/long")));
  ASSERT_TRUE(t.attendre([&] { return t.entre; }));
  c.couper();
  ASSERT_TRUE(t.attendre([&] { return t.abandon.has_value(); }));
  EXPECT_TRUE(*t.abandon);
}

TEST(Abandon, UneRequeteEnAvanceNEstPasUnDepart) {
  Temoin t;
  Routeur r;
  r.get("/api/long", [&](const Requete& q) { return t.gerer(q); }, {.execution = Execution::Longue});
  r.get("/api/court", [](const Requete&) { return ReponseHttp{200, {{"content-type", "text/plain"}}, "court"}; });
  test::ServeurEssai s(std::move(r));
  test::ConnexionBrute c(s.port());
  ASSERT_TRUE(c.envoyer(requete(s, "/api/long")));
  ASSERT_TRUE(t.attendre([&] { return t.entre; }));
  ASSERT_TRUE(c.envoyer(requete(s, "/api/court") + "GET /api/court HTTP/1.1\r\nHost: " + s.hote() + "\r\n" +
                        s.ligne_jeton() + "\r\nConnection: close\r\n\r\n"));
  {
    std::lock_guard<std::mutex> l(t.verrou);
    t.lache = true;
  }
  t.signal.notify_all();
  const std::string recu = c.lire_jusqua_fermeture();
  ASSERT_TRUE(t.abandon.has_value());
  EXPECT_FALSE(*t.abandon);
  // Watching the connection read none of the early bytes: both early requests are answered.
  const auto fini = recu.find("fini");
  const auto court = recu.find("court", fini);
  ASSERT_NE(fini, std::string::npos);
  ASSERT_NE(court, std::string::npos);
  EXPECT_NE(recu.find("court", court + 5), std::string::npos);
}

// A route answered on the network thread needs no free thread of the pool: it answers while
// every one of them is held.
TEST(Abandon, LaRouteImmediateRepondPoolOccupe) {
  Temoin t;
  Routeur r;
  r.get("/api/long", [&](const Requete& q) { return t.gerer(q); });
  r.get("/api/court",
        [](const Requete&) {
          return ReponseHttp{200, {{"content-type", "text/plain"}}, "court"};
        },
        {.execution = Execution::Immediate});
  test::ServeurEssai s(std::move(r), {.fils_reseau = 2, .fils_bloquants = 1});
  test::ConnexionBrute longue(s.port());
  ASSERT_TRUE(longue.envoyer(requete(s, "/api/long")));
  ASSERT_TRUE(t.attendre([&] { return t.entre; }));
  test::ConnexionBrute courte(s.port());
  ASSERT_TRUE(courte.envoyer("GET /api/court HTTP/1.1\r\nHost: " + s.hote() + "\r\n" + s.ligne_jeton() +
                             "\r\nConnection: close\r\n\r\n"));
  const std::string recu = courte.lire_jusqua_fermeture();
  EXPECT_NE(recu.find("court"), std::string::npos) << recu;
  {
    std::lock_guard<std::mutex> l(t.verrou);
    t.lache = true;
  }
  t.signal.notify_all();
  EXPECT_NE(longue.lire_jusqua_fermeture().find("fini"), std::string::npos);
}

}  // namespace

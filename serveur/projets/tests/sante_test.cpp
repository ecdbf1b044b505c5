/*
 * Checks the health probe at /api/sante through a real server: what it may touch, its exact reply
 * for each state of the agent, and that it answers while the blocking threads are busy.
 * etat_avec_agent makes a state holding only an agent, and routeur_api turns it into the routes
 * each server runs. The scripted agent reports a fixed availability and can run a hook when asked
 * for it, which is how the death test plants forbidden accesses. The last test parks requests in
 * an Occupation and has to release them before it reads their replies.
 */
#include "serveur/projets/sante.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/base/base.hpp"
#include "noyau/fichier_atomique.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"

using namespace zarn;

namespace {

// Fields other than the agent keep their defaults. A null agent is a valid case.
EtatServeur etat_avec_agent(DiscussionPartagee agent) {
  EtatServeur e;
  e.agent = std::move(agent);
  return e;
}

struct CasSante {
  const char* nom;
  DiscussionPartagee agent;
  std::string corps;
};

// The probe answers on the network thread: a chat object whose availability reaches the database,
// the vault or the disk stalls every connection of that thread. The guard stops a test program
// there, whatever the test checks (the product's route, a planted access).
TEST(SanteDeathTest, LaSondeNAtteintNiBaseNiCoffreNiDisque) {
  // The threadsafe style runs the test program again for each death test instead of only forking,
  // which matters because the statement starts a server with threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Cas {
    const char* nom;
    std::function<void(const std::filesystem::path&)> acces;
    const char* message;
  };
  // Each message is matched against what the dying process writes to its error output, so a row
  // passes only if the guard names the right resource.
  const std::vector<Cas> cas{
      {"la base",
       [](const std::filesystem::path& dossier) {
         auto base = ouvrir_base(dossier).value();
         (void)avec_base(base, [](Connexion& c) { return c.execAndGet("SELECT 1").getInt(); });
       },
       "atteint la base"},
      {"le coffre", [](const std::filesystem::path&) { (void)CoffreMemoire().lire_coffre("ia_openrouter"); },
       "atteint le coffre"},
      {"le disque",
       [](const std::filesystem::path& dossier) { (void)ecrire_fichier_atomique(dossier / "compte.json", "{}"); },
       "atteint le disque"},
  };
  for (const auto& c : cas) {
    // The whole block runs in the child process, temporary directory and server included. The hook
    // captures rep and c by reference; s is declared last, so it is destroyed before the directory
    // the hook uses.
    EXPECT_DEATH(
        {
          test::RepertoireTemporaire rep;
          auto agent = std::make_shared<test::DiscussionScriptee>(true);
          agent->au_disponible([&] { c.acces(rep.chemin()); });
          test::ServeurEssai s(routeur_api(etat_avec_agent(agent)));
          (void)s.envoyer(s.requete("GET", "/api/sante"));
        },
        c.message)
        << c.nom;
  }
}

TEST(Sante, ReponseSelonAgent) {
  // No agent and an unreachable agent must give the same reply. ok stays true in every row, since
  // it speaks for the server and not for the agent.
  const std::vector<CasSante> cas{
      {"sans agent", nullptr,
       R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})"},
      {"agent injoignable", std::make_shared<test::DiscussionScriptee>(false),
       R"({"agent_disponible":false,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})"},
      {"agent joignable", std::make_shared<test::DiscussionScriptee>(true),
       R"({"agent_disponible":true,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::ServeurEssai s(routeur_api(etat_avec_agent(c.agent)));
    auto r = s.envoyer(s.requete("GET", "/api/sante"));
    EXPECT_EQ(r.statut, 200);
    ASSERT_NE(r.entete("content-type"), nullptr);
    EXPECT_EQ(*r.entete("content-type"), "application/json");
    EXPECT_EQ(r.corps, c.corps);
  }
}

TEST(Sante, HeadSansCorps) {
  // HEAD must announce the length GET would send while sending no body, so the expected length is
  // taken from a real GET.
  test::ServeurEssai s(routeur_api(EtatServeur{}));
  auto get = s.envoyer(s.requete("GET", "/api/sante"));
  auto head = s.envoyer(s.requete("HEAD", "/api/sante"));
  EXPECT_EQ(head.statut, 200);
  EXPECT_EQ(head.corps, "");
  ASSERT_NE(head.entete("content-length"), nullptr);
  EXPECT_EQ(*head.entete("content-length"), std::to_string(get.corps.size()));
  EXPECT_EQ(*head.entete("content-type"), "application/json");
}

// Holds every thread of the blocking pool until the test lets them go.
struct Occupation {
  // verrou guards entres and lache. The one condition variable serves both ways: handlers announce
  // their entry on it, and the test announces the release.
  std::mutex verrou;
  std::condition_variable signal;
  int entres = 0;
  bool lache = false;

  // The wait gives the mutex back, which lets the next handler enter and the test read entres.
  ReponseHttp tenir() {
    std::unique_lock l(verrou);
    ++entres;
    signal.notify_all();
    // Bounded: a test that fails before letting go must still end.
    signal.wait_for(l, std::chrono::seconds(20), [&] { return lache; });
    return ReponseHttp{200, {{"content-type", "text/plain"}}, "fini"};
  }
  // lache is written under the mutex, so a handler between its check and its sleep cannot miss the
  // signal. It stays true, so later arrivals pass straight through.
  void lacher() {
    {
      std::lock_guard l(verrou);
      lache = true;
    }
    signal.notify_all();
  }
};

// The probe answers on the network thread: with every thread of the blocking pool held, the
// process's own routes still say it is alive, and what the agent can do.
TEST(Sante, RepondPendantQueLePoolEstOccupe) {
  constexpr unsigned FILS_BLOQUANTS = 2;
  // Declared before the server because the route captures it by reference: the server must be gone
  // first.
  Occupation occupation;
  http::Routeur r = routeur_api(etat_avec_agent(std::make_shared<test::DiscussionScriptee>(true)));
  r.get("/api/essai/occupe", [&](const http::Requete&) { return occupation.tenir(); });
  test::ServeurEssai s(
      std::move(r),
      {.fils_reseau = 2, .fils_bloquants = FILS_BLOQUANTS, .delai_arret = std::chrono::milliseconds(3000)});
  // One raw connection per blocking thread sends its request and leaves the reply unread.
  // Connection: close is what later lets lire_jusqua_fermeture end.
  std::vector<test::ConnexionBrute> tenues;
  for (unsigned i = 0; i < FILS_BLOQUANTS; ++i) {
    tenues.emplace_back(s.port());
    ASSERT_TRUE(tenues.back().envoyer("GET /api/essai/occupe HTTP/1.1\r\nHost: " + s.hote() + "\r\n" + s.ligne_jeton() +
                                      "\r\nConnection: close\r\n\r\n"));
  }
  {
    // Without this wait the probe could be sent while a blocking thread is still free, and the
    // test would prove nothing. The inner scope frees the mutex, which lacher needs.
    std::unique_lock l(occupation.verrou);
    ASSERT_TRUE(occupation.signal.wait_for(l, std::chrono::seconds(20),
                                           [&] { return occupation.entres == static_cast<int>(FILS_BLOQUANTS); }));
  }

  // The reply is complete before lacher is called, so it cannot have come from a thread freed by
  // the release.
  const auto sonde = s.envoyer(s.requete("GET", "/api/sante"));
  occupation.lacher();
  EXPECT_EQ(sonde.statut, 200);
  EXPECT_EQ(sonde.corps, R"({"agent_disponible":true,"dictee_disponible":false,"fournisseur_refuse":null,"ok":true})");
  for (auto& c : tenues) EXPECT_NE(c.lire_jusqua_fermeture().find("fini"), std::string::npos);
}

}  // namespace

// The update routes on the real server, in this system's mode: no installer platform.
#include <gtest/gtest.h>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/mise_a_jour/tests/outils.hpp"

namespace zarn::maj {
namespace {

// Exercises the update routes over a test server, with an engine that has no platform and a fake
// host that publishes the manifest. The members depend on their declaration order: the engine
// takes its manifest address from hote and its link opener from ouvreur, and serveur is built from
// etat(), which reads maj. The server and the test work on the same engine, so a test sends
// requests, then looks at b.maj, b.ouvreur and the host's request counts for effects the replies
// don't show. Calls within a test build on one another, as the engine keeps its state between
// requests.
struct Banc {
  test::FauxHoteMaj hote;
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  MiseAJourPartagee maj =
      essai::moteur(hote.manifeste(), std::nullopt, nullptr, "0.1.6", std::chrono::seconds(45), ouvreur);
  test::ServeurEssai serveur{routeur_api(etat())};

  EtatServeur etat() const {
    EtatServeur e;
    e.mise_a_jour = maj;
    return e;
  }
  test::ReponseTest get(const std::string& cible) const { return serveur.envoyer(serveur.requete("GET", cible)); }
  test::ReponseTest post(const std::string& cible, std::string corps = {}) const {
    test::EntetesTest e;
    // The JSON content type goes out only with a body; the routes posted to without one get no
    // such header from here.
    if (!corps.empty()) e.emplace_back("Content-Type", "application/json");
    return serveur.envoyer(serveur.requete("POST", cible, std::move(corps), std::move(e)));
  }
};

TEST(RoutesMiseAJour, SansPlateforme) {
  Banc b;
  // Package 9 would suit the running 0.1.6, since its apk_min is 0.1.0 and the manifest announces
  // 0.2.0. That leaves the missing store as the reason for the null paquet below. The zip sits on
  // the fake host so that a fetch would be counted.
  const std::string paquet = R"({"numero":9,"apk_min":"0.1.0","zip":")" + b.hote.adresse() + R"(/9.zip","sha256":")" +
                             std::string(64, 'e') + R"(","sig":"c2ln"})";
  b.hote.publier(
      "/version.json",
      essai::manifeste("0.2.0", paquet, R"(,"apk":"https://a.ex/z.apk","sha256":")" + std::string(64, 'b') + "\""));

  // Before any check: nothing to open, nothing to install.
  EXPECT_EQ(b.post("/api/mise-a-jour/ouvrir").corps, "false");
  EXPECT_EQ(b.get("/api/mise-a-jour/installation").corps, R"({"etape":"rien"})");

  // The unknown parameter x=1 is accepted, unlike a bad value for auto.
  for (const char* cible : {"/api/mise-a-jour", "/api/mise-a-jour?auto=true", "/api/mise-a-jour?auto=false&x=1"}) {
    SCOPED_TRACE(cible);
    const auto r = b.get(cible);
    ASSERT_EQ(r.statut, 200) << r.corps;
    const auto j = json::lire(r.corps);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["nouvelle"]["version"], "0.2.0");
    EXPECT_EQ((*j)["installable"], false);
    EXPECT_TRUE((*j)["paquet"].is_null());
  }
  EXPECT_EQ(b.hote.demandes("/version.json"), 3u) << "no cache without a platform, auto or not";

  // The value has to be exactly true or false and given once: other casing, a number and a
  // repeated key are all refused.
  for (const char* cible :
       {"/api/mise-a-jour?auto=TRUE", "/api/mise-a-jour?auto=1", "/api/mise-a-jour?auto=true&auto=true"}) {
    SCOPED_TRACE(cible);
    const auto r = b.get(cible);
    EXPECT_EQ(r.statut, 400);
    EXPECT_TRUE(r.corps.starts_with("Failed to deserialize query string")) << r.corps;
  }

  EXPECT_EQ(b.post("/api/mise-a-jour/paquet").corps, "false");
  EXPECT_EQ(b.post("/api/mise-a-jour/pret").corps, "true");
  EXPECT_EQ(b.post("/api/mise-a-jour/installer").corps, R"({"etape":"echec","raison":"rien_a_installer"})");
  // The failed attempt stays in the engine, so this route no longer answers "rien" as it did at
  // the start.
  EXPECT_EQ(b.get("/api/mise-a-jour/installation").corps, R"({"etape":"echec","raison":"rien_a_installer"})");
  // The same call gave false before the checks; they have since stored an announcement whose link
  // can be opened.
  EXPECT_EQ(b.post("/api/mise-a-jour/ouvrir").corps, "true");
  EXPECT_EQ(b.ouvreur->liens(), std::vector<std::string>{"https://zarn.example/telecharger"});
  EXPECT_EQ(b.hote.demandes("/9.zip"), 0u) << "no store: the package is never fetched";
  EXPECT_FALSE(b.maj->tache_automatique_lancee.load());
}

TEST(RoutesMiseAJour, CanalEtNouveautesSansPlateforme) {
  Banc b;
  EXPECT_EQ(b.get("/api/mise-a-jour/canal").corps, R"({"essai":false})");
  EXPECT_EQ(b.post("/api/mise-a-jour/canal", R"({"essai":true})").corps, R"({"essai":true})");
  EXPECT_EQ(b.get("/api/mise-a-jour/canal").corps, R"({"essai":true})");
  // A number in place of a boolean, a missing field and a repeated key are refused in turn.
  for (const char* corps : {R"({"essai":1})", R"({})", R"({"essai":true,"essai":false})"}) {
    SCOPED_TRACE(corps);
    EXPECT_EQ(b.post("/api/mise-a-jour/canal", corps).statut, 422);
  }
  // Still on from the one accepted post: had the repeated key's last value been taken, the channel
  // would now be off.
  EXPECT_TRUE(b.maj->essai.load());
  EXPECT_EQ(b.get("/api/mise-a-jour/nouveautes").corps, R"({"quoi_de_neuf":null,"retour":false})");
  EXPECT_EQ(b.post("/api/mise-a-jour/nouveautes/vues").corps, "true");
}

TEST(RoutesMiseAJour, EchecDeVerificationEnReponse200) {
  Banc b;
  // The host's 503 doesn't become the route's status: the failure travels in the echec field, and
  // configuree stays true because an address is set.
  b.hote.panne("/version.json", {.statut = 503});
  const auto r = b.get("/api/mise-a-jour");
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"actuelle":"0.1.6","configuree":true,"nouvelle":null,"echec":true,"installable":false,)"
                     R"("prete":false,"paquet":null,"passage_release":false,"adresse_refusee":null})");
}

}  // namespace
}  // namespace zarn::maj

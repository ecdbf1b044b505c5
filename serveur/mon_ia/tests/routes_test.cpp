/*
 * Drives the account routes through the real router, without an HTTP connection: a request is
 * built by hand, matched by method and path, and given to the handler found. The marketplace is a
 * fake server with scripted answers, so tests can check both what the program replies and what it
 * sent. A sign-in test takes the state or challenge from the returned link, plays the browser's
 * return, then reads the status route.
 */
#include "serveur/mon_ia/routes.hpp"

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/secret.hpp"
#include "serveur/http/page_retour.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn {
namespace {

using json::Json;

// One state, its vault and its router, built anew by each test. The local EtatServeur ends with
// the constructor, while the routes registered from it stay in use.
struct Banc {
  test::RepertoireTemporaire rep;
  test::FauxServeur marche;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  std::shared_ptr<OuvreurJournal> ouvreur = std::make_shared<OuvreurJournal>();
  EtatMonIaPartage etat;
  http::Routeur routeur;
  Banc() {
    test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.adresse());
    etat = creer_etat_mon_ia(rep.chemin() / "ia.json", coffre, ouvreur, 4710);
    EtatServeur serveur;
    serveur.mon_ia = etat;
    inscrire_routes_mon_ia(routeur, serveur);
  }
  // Splits the target at the first "?", since the router matches the path alone and handlers read
  // the query from `requete`. Without a "?", substr(0, npos) keeps the whole target as the path.
  ReponseHttp appeler(http::Methode m, std::string cible, std::string corps = "",
                      std::string type = "application/json") {
    http::Requete r;
    r.methode = m;
    const auto q = cible.find('?');
    r.chemin = cible.substr(0, q);
    if (q != std::string::npos) r.requete = cible.substr(q + 1);
    r.corps = std::move(corps);
    r.entetes.emplace_back("content-type", std::move(type));
    auto c = routeur.trouver(m, r.chemin);
    EXPECT_EQ(c.issue, http::Routeur::Issue::Route) << cible;
    return (*c.gestionnaire)(r);
  }
};

// The pages the return route shows (the request carries no accept-language: French).
const std::string PAGE_OK = page_retour_connexion({}, true).corps;
const std::string PAGE_ECHEC = page_retour_connexion({}, false).corps;

TEST(RoutesIa, OrdreDesRoutes) {
  Banc b;
  std::vector<std::string> chemins;
  for (const auto& r : b.routeur.routes())
    chemins.push_back(std::string(http::nom_methode(r.methode)).append(" ").append(r.chemin));
  // Compares the complete list, so a route added, removed or moved fails here.
  EXPECT_EQ(chemins, (std::vector<std::string>{"GET /api/ia", "POST /api/ia/connexion", "GET /api/ia/retour",
                                               "GET /api/ia/modeles", "POST /api/ia/modele",
                                               "POST /api/ia/modele-image", "POST /api/ia/deconnexion"}));
}

TEST(RoutesIa, ParcoursComplet) {
  Banc b;
  b.marche.repondre("POST", "/api/v1/auth/keys", test::ReponseScriptee::json(R"({"key":"sk-or"})"));
  auto s = Json::parse(b.appeler(http::Methode::Post, "/api/ia/connexion").corps);
  ASSERT_EQ(s["connexion_en_attente"], true);
  const std::string lien = s["lien_connexion"];
  // "&state=" is 7 characters long, and the rest of the link is taken whole, which relies on state
  // being its last parameter.
  const std::string state = lien.substr(lien.find("&state=") + 7);
  // A repeated parameter is refused before anything else happens.
  auto double_code = b.appeler(http::Methode::Get, "/api/ia/retour?code=a&code=b&state=" + state);
  EXPECT_EQ(double_code.statut, 400);
  EXPECT_EQ(*double_code.entete("content-type"), "text/plain; charset=utf-8");
  // Zero requests also shows that starting the sign-in contacted nobody, and the state is still
  // usable for the good return below.
  EXPECT_EQ(b.marche.nombre_requetes(), 0u);
  // "%2B" must reach the exchange decoded as "+", and the unknown parameter `autre` must be
  // ignored.
  auto page = b.appeler(http::Methode::Get, "/api/ia/retour?code=abc%2Bd&state=" + state + "&autre=1");
  EXPECT_EQ(page.corps, PAGE_OK);
  ASSERT_EQ(b.marche.nombre_requetes(), 1u);
  EXPECT_EQ(Json::parse(b.marche.requetes()[0].corps)["code"], "abc+d");
  s = Json::parse(b.appeler(http::Methode::Get, "/api/ia").corps);
  EXPECT_EQ(s["connecte"], true);
  s = Json::parse(b.appeler(http::Methode::Post, "/api/ia/modele", R"({"modele":" m/n:free "})").corps);
  EXPECT_EQ(s["modele"], "m/n:free");
  s = Json::parse(b.appeler(http::Methode::Post, "/api/ia/deconnexion").corps);
  EXPECT_EQ(s["connecte"], false);
}

TEST(RoutesIa, CorpsDuChoixRefuses) {
  struct Cas {
    std::string corps, type;
    std::uint16_t statut;
  };
  // The status tells which check failed: 415 for the content type, 400 for text that is not JSON,
  // 422 for valid JSON of the wrong shape, whether the key is missing, the value is no string or
  // the body is an array.
  const Cas cas[] = {
      {R"({"modele":"a:free"})", "text/plain", 415},      {"pas du json", "application/json", 400},
      {R"({"autre":"a:free"})", "application/json", 422}, {R"({"modele":3})", "application/json", 422},
      {R"(["a:free"])", "application/json", 422},         {R"({"modele":"a:free"})", "application/json", 200},
  };
  for (const auto& c : cas) {
    Banc b;
    EXPECT_EQ(b.appeler(http::Methode::Post, "/api/ia/modele-image", c.corps, c.type).statut, c.statut) << c.corps;
  }
}

// The marketplace may send back the code alone: it is exchanged with the attempt's verifier.
TEST(RoutesIa, RetourSansStateEchangeLeCode) {
  Banc b;
  b.marche.repondre("POST", "/api/v1/auth/keys", test::ReponseScriptee::json(R"({"key":"sk-or"})"));
  const std::string lien = Json::parse(b.appeler(http::Methode::Post, "/api/ia/connexion").corps)["lien_connexion"];
  EXPECT_EQ(b.appeler(http::Methode::Get, "/api/ia/retour?code=abc").corps, PAGE_OK);
  ASSERT_EQ(b.marche.nombre_requetes(), 1u);
  const auto corps = Json::parse(b.marche.requetes()[0].corps);
  EXPECT_EQ(corps["code"], "abc");
  // A SHA-256 digest is 32 bytes, which is 43 characters in unpadded base64url; "code_challenge="
  // takes 15. Hashing the verifier that was sent must give back the challenge in the link, which
  // proves that both belong to the same attempt.
  EXPECT_EQ(defi_pkce(corps["code_verifier"].get<std::string>()), lien.substr(lien.find("code_challenge=") + 15, 43));
  EXPECT_EQ(Json::parse(b.appeler(http::Methode::Get, "/api/ia").corps)["connecte"], true);
}

}  // namespace
}  // namespace zarn

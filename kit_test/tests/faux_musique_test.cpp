// The music stand-ins as the browser tests start them: a program of their own that says where
// it listens, takes faults and states on its control routes, and ends on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_musique.hpp"
#include "kit_test/processus.hpp"
#include "noyau/secret.hpp"

namespace zarn::test {
namespace {

std::uint16_t port_de(const std::string& adresse) {
  const auto debut = adresse.find(':', 5) + 1;
  return static_cast<std::uint16_t>(std::stoi(adresse.substr(debut, adresse.find('/', debut) - debut)));
}

ReponseTest envoyer(std::uint16_t port, std::string methode, std::string cible, std::string corps = {}) {
  RequeteTest r;
  r.methode = std::move(methode);
  r.cible = std::move(cible);
  r.corps = std::move(corps);
  if (!r.corps.empty()) r.entetes.emplace_back("Content-Type", "application/json");
  return envoyer_http(port, r);
}

TEST(FauxMusique, ProgrammeAutonome) {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  Processus p(std::filesystem::path(dir ? dir : "build") / "kit_test" / "faux_musique", {}, {});
  auto ligne = p.attendre_ligne("faux_musique ");
  ASSERT_TRUE(ligne) << p.erreurs();
  auto adresses = json::lire(ligne->substr(ligne->find('{')));
  ASSERT_TRUE(adresses) << *ligne;
  const std::string api = (*adresses)["api"];
  const auto port_api = port_de(api);
  const auto port_comptes = port_de((*adresses)["comptes"]);

  // No token the accounts stand-in issued: refused.
  EXPECT_EQ(envoyer(port_api, "GET", "/v1/me/player").statut, 401);
  // A fault for the next call only.
  EXPECT_EQ(
      envoyer(port_api, "POST", "/_faux/panne",
              R"({"methode":"GET","chemin":"/v1/me/player","statut":503,"corps":"{\"e\":1}","premiere_fois":true})")
          .statut,
      204);
  auto panne = envoyer(port_api, "GET", "/v1/me/player");
  EXPECT_EQ(panne.statut, 503);
  EXPECT_EQ(panne.corps, R"({"e":1})");
  EXPECT_EQ(envoyer(port_api, "GET", "/v1/me/player").statut, 401);
  EXPECT_EQ(envoyer(port_api, "POST", "/_faux/panne", R"({"statut":503})").statut, 400);

  // The consent page sends the browser back with a code and the state.
  const std::string defi = defi_pkce("v");
  auto consentement = envoyer(port_comptes, "GET",
                              "/authorize?client_id=c&response_type=code&redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fr"
                              "&code_challenge_method=S256&code_challenge=" +
                                  defi + "&state=s1");
  EXPECT_EQ(consentement.statut, 302);
  std::string lieu;
  for (const auto& [n, v] : consentement.entetes)
    if (n == "location" || n == "Location") lieu = v;
  EXPECT_TRUE(lieu.starts_with("http://127.0.0.1:9/r?code=")) << lieu;
  EXPECT_TRUE(lieu.ends_with("&state=s1")) << lieu;

  p.signaler(SIGTERM);
  EXPECT_EQ(p.attendre_fin(), 0);
}

}  // namespace
}  // namespace zarn::test

// The sign-in returns of the model marketplace, the music service and the cloud account against
// the real program and the services' stand-ins: returns that come together make one exchange,
// a return that is not the pending attempt's changes nothing and calls nobody, and one that does
// not complete leaves the sign-in pending.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_musique.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/parametres_lien.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

constexpr std::size_t RETOURS = 4;

// The stand-ins first: the program is started with their addresses.
struct Services {
  FauxServeur marche;
  FauxComptesMusique comptes;
  FauxApiMusique api{&comptes};
  FauxNuage nuage;
};

struct Zarn : Services, ZarnLance {
  Zarn()
      : ZarnLance(VariablesZarn{{"ZARN_OPENROUTER_ADRESSE", marche.adresse()},
                                {"ZARN_SPOTIFY_COMPTES_ADRESSE", comptes.adresse()},
                                {"ZARN_SPOTIFY_API_ADRESSE", api.adresse()},
                                {"ZARN_SPOTIFY_CLIENT_ID", "identifiantclient0123"}},
                  SIGINT) {}
  Json statut(const std::string& methode, const std::string& cible, const std::string& corps = {}) const {
    return json::lire(envoyer(methode, cible, corps).corps).value_or(Json());
  }
  // The same return sent by RETOURS browser tabs at once, without the session; their statuses.
  std::vector<int> retours(const std::string& cible) const {
    std::vector<std::future<int>> envois;
    for (std::size_t i = 0; i < RETOURS; ++i)
      envois.push_back(std::async(std::launch::async, [&] { return envoyer("GET", cible, {}, false).statut; }));
    std::vector<int> statuts;
    for (auto& e : envois) statuts.push_back(e.get());
    return statuts;
  }
};

std::string cible_de(const std::string& adresse) { return adresse.substr(adresse.find("/api/")); }

std::size_t nombre(const std::vector<RequeteRecue>& requetes, const std::function<bool(const RequeteRecue&)>& garder) {
  std::size_t n = 0;
  for (const auto& r : requetes) n += garder(r);
  return n;
}

const std::vector<int> TOUS_200(RETOURS, 200);

}  // namespace

// The marketplace sends the browser back with the state it was given, or with the code alone:
// either is exchanged, once however many tabs send it; another state is refused, and a code alone
// that the marketplace refuses (any page can send one) leaves the sign-in pending.
TEST(RetoursConnexion, MarcheDesModeles) {
  for (const bool avec_state : {true, false}) {
    SCOPED_TRACE(avec_state ? "avec state" : "sans state");
    Zarn z;
    // A slow answer, so that the returns are all in before the first exchange ends; a stranger's
    // code is refused.
    z.marche.repondre_avec("POST", "/api/v1/auth/keys", [](const RequeteRecue& r) {
      if (json::lire(r.corps).value_or(Json())["code"] == "etranger") return json_statut(400, R"({"error":"code"})");
      return ReponseScriptee{.statut = 200,
                             .entetes = {{"content-type", "application/json"}},
                             .corps = R"({"key":"sk-or-1"})",
                             .delai = std::chrono::milliseconds(300)};
    });
    const auto echanges = [&] {
      return nombre(z.marche.requetes(), [](const RequeteRecue& r) { return r.chemin == "/api/v1/auth/keys"; });
    };
    const std::string lien = z.statut("POST", "/api/ia/connexion")["lien_connexion"];
    const std::string state = parametres_lien(lien)["state"];

    // Another page's returns: a state of its own, or the right one twice over.
    for (const std::string& requete :
         std::vector<std::string>{"?code=c&state=autre", "?code=c&state=" + state + "&state=" + state})
      EXPECT_EQ(z.envoyer("GET", "/api/ia/retour" + requete, {}, false).statut, requete.ends_with(state) ? 400 : 200)
          << requete;
    EXPECT_EQ(echanges(), 0u);
    auto s = z.statut("GET", "/api/ia");
    EXPECT_EQ(s["connexion_en_attente"], true);
    EXPECT_EQ(s["erreur"], nullptr);
    EXPECT_EQ(z.envoyer("GET", "/api/ia/retour?code=etranger", {}, false).statut, 200);
    EXPECT_EQ(echanges(), 1u);
    s = z.statut("GET", "/api/ia");
    EXPECT_EQ(s["connexion_en_attente"], true);
    EXPECT_EQ(s["lien_connexion"], lien);
    EXPECT_EQ(s["erreur"], "connexion_echouee");

    EXPECT_EQ(z.retours("/api/ia/retour?code=essai" + (avec_state ? "&state=" + state : std::string())), TOUS_200);
    ASSERT_EQ(echanges(), 2u);
    EXPECT_EQ(json::lire(z.marche.requetes().back().corps).value_or(Json())["code"], "essai");
    s = z.statut("GET", "/api/ia");
    EXPECT_EQ(s["connecte"], true);
    EXPECT_EQ(s["connexion_en_attente"], false);
    EXPECT_EQ(s["erreur"], nullptr);
    // Later returns find nothing pending.
    EXPECT_EQ(z.envoyer("GET", "/api/ia/retour?code=essai", {}, false).statut, 200);
    EXPECT_EQ(echanges(), 2u);
  }
}

TEST(RetoursConnexion, ServiceDeMusique) {
  Zarn z;
  z.comptes.panne("POST", "/api/token",
                  PanneMusique{.statut = 200,
                               .corps = R"({"access_token":"a","refresh_token":"r",)"
                                        R"("expires_in":3600,"token_type":"Bearer"})",
                               .delai = std::chrono::milliseconds(300)});
  const auto echanges = [&] {
    return nombre(z.comptes.requetes(), [](const RequeteRecue& r) { return r.chemin == "/api/token"; });
  };
  const std::string lien = z.statut("POST", "/api/musique/spotify/connexion")["lien_connexion"];
  const std::string state = parametres_lien(lien)["state"];

  for (const char* requete : {"?code=c&state=autre", "?error=access_denied&state=autre", "?code=c"})
    EXPECT_EQ(z.envoyer("GET", std::string("/api/musique/spotify/retour") + requete, {}, false).statut, 200) << requete;
  EXPECT_EQ(echanges(), 0u);
  auto s = z.statut("GET", "/api/musique/spotify");
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["erreur"], nullptr);

  EXPECT_EQ(z.retours("/api/musique/spotify/retour?code=essai&state=" + state), TOUS_200);
  EXPECT_EQ(echanges(), 1u);
  s = z.statut("GET", "/api/musique/spotify");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["erreur"], nullptr);
}

TEST(RetoursConnexion, CompteEnLigne) {
  Zarn z;
  // One ticket refused, then slow exchanges.
  z.nuage.injecter({.methode = "POST", .chemin = "/compte/jetons", .statut = 400, .corps = R"({"erreur":"ticket"})"});
  z.nuage.injecter(
      {.methode = "POST",
       .chemin = "/compte/jetons",
       .statut = 200,
       .corps = R"({"acces":")" + z.nuage.acces() + R"(","renouvellement":")" + z.nuage.renouvellement() + R"("})",
       .delai = std::chrono::milliseconds(300),
       .premier_seulement = false});
  const auto echanges = [&] {
    return nombre(z.nuage.requetes(), [](const RequeteRecue& r) { return r.chemin == "/compte/jetons"; });
  };
  z.statut("POST", "/api/compte/adresse", Json{{"adresse", z.nuage.adresse()}}.dump());
  // No sign-in pending: a return calls nobody and changes nothing.
  EXPECT_EQ(z.envoyer("GET", "/api/compte/retour?erreur=refuse", {}, false).statut, 200);
  EXPECT_EQ(z.envoyer("GET", "/api/compte/retour?ticket=t", {}, false).statut, 200);
  EXPECT_EQ(echanges(), 0u);
  EXPECT_EQ(z.statut("GET", "/api/compte")["erreur"], nullptr);

  const std::string lien = z.statut("POST", "/api/compte/connexion")["lien_connexion"];
  // Any page can send the browser to the return: one with an error, then one whose ticket the
  // service refuses, leave the sign-in pending.
  EXPECT_EQ(z.envoyer("GET", "/api/compte/retour?erreur=x", {}, false).statut, 200);
  auto s = z.statut("GET", "/api/compte");
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["erreur"], "connexion_echouee");
  EXPECT_EQ(echanges(), 0u);
  EXPECT_EQ(z.envoyer("GET", "/api/compte/retour?ticket=pas-le-bon", {}, false).statut, 200);
  s = z.statut("GET", "/api/compte");
  EXPECT_EQ(s["connexion_en_attente"], true);
  EXPECT_EQ(s["lien_connexion"], lien);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(echanges(), 1u);

  // The author's own return, sent by several tabs at once: one exchange signs in.
  const auto retour = z.nuage.consentir(lien);
  ASSERT_TRUE(retour);
  EXPECT_EQ(z.retours(cible_de(*retour)), TOUS_200);
  EXPECT_EQ(echanges(), 2u);
  s = z.statut("GET", "/api/compte");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["connexion_en_attente"], false);
  EXPECT_EQ(s["erreur"], nullptr);
  // Later returns, the same one included, find nothing pending.
  EXPECT_EQ(z.retours(cible_de(*retour)), TOUS_200);
  EXPECT_EQ(z.envoyer("GET", "/api/compte/retour?erreur=refuse", {}, false).statut, 200);
  EXPECT_EQ(echanges(), 2u);
  EXPECT_EQ(z.statut("GET", "/api/compte")["erreur"], nullptr);
}

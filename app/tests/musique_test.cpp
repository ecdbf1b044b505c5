// The music account against the real program, its log at trace level: the browser sign-in
// through the stand-in accounts service, the player, a command after the service stopped taking
// the access token (one forced refresh), the playlists and the sign-out. No token, code or
// verifier may appear in anything the program wrote.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_musique.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

// The stand-ins first: the program is started with their addresses.
struct FauxMusique {
  FauxComptesMusique comptes;
  FauxApiMusique api{&comptes};
};

struct ZarnMusique : FauxMusique, ZarnLance {
  ZarnMusique()
      : ZarnLance(VariablesZarn{{"ZARN_JOURNAL", "trace"},
                                {"ZARN_SPOTIFY_CLIENT_ID", "zarnEssai0123456789"},
                                {"ZARN_SPOTIFY_COMPTES_ADRESSE", comptes.adresse()},
                                {"ZARN_SPOTIFY_API_ADRESSE", api.adresse()}},
                  SIGINT) {}
};

TEST(MusiqueBoutEnBout, ConnexionLecteurEtJournalSansSecret) {
  ZarnMusique z;
  auto s = z.json_de("GET", "/api/musique/spotify");
  EXPECT_EQ(s["disponible"], true);
  EXPECT_EQ(s["identifiant_fixe"], true);
  EXPECT_EQ(s["adresse_retour"], "http://127.0.0.1:" + std::to_string(z.adresse.port) + "/api/musique/spotify/retour");

  s = z.json_de("POST", "/api/musique/spotify/connexion");
  ASSERT_EQ(s["connexion_en_attente"], true);
  const auto retour = z.comptes.consentir(s["lien_connexion"].get<std::string>());
  ASSERT_TRUE(retour);
  const std::string cible = retour->substr(retour->find("/api/"));
  // The browser comes back without the session token.
  auto page = z.envoyer("GET", cible, {}, false);
  EXPECT_EQ(page.statut, 200);
  EXPECT_NE(page.corps.find("Connecté"), std::string::npos) << page.corps;
  // The Host guard still holds on the return.
  RequeteTest autre_hote;
  autre_hote.cible = cible;
  autre_hote.entetes.emplace_back("Host", "exemple.invalid");
  autre_hote.hote_auto = false;
  EXPECT_NE(envoyer_http(z.adresse.port, autre_hote).statut, 200);
  EXPECT_EQ(z.json_de("GET", "/api/musique/spotify")["connecte"], true);

  auto lecteur = z.json_de("GET", "/api/musique/spotify/lecteur");
  EXPECT_EQ(lecteur["titre"], "Marée basse");
  EXPECT_EQ(lecteur["artiste"], "Les Vagues");

  z.comptes.expirer_acces();
  lecteur =
      z.json_de("POST", "/api/musique/spotify/commande", R"({"action":"jouer","playlist":"3cEYpjA9oz9GiPac4AsH4n"})");
  EXPECT_TRUE(lecteur["erreur"].is_null()) << lecteur.dump();
  EXPECT_EQ(lecteur["en_lecture"], true);

  auto listes = z.json_de("GET", "/api/musique/spotify/playlists");
  ASSERT_EQ(listes["playlists"].size(), 1u);
  EXPECT_EQ(listes["playlists"][0]["nom"], "Pour écrire");
  EXPECT_EQ(listes["playlists"][0]["morceaux"], 42);

  EXPECT_EQ(z.json_de("POST", "/api/musique/spotify/deconnexion")["connecte"], false);
  EXPECT_EQ(z.json_de("GET", "/api/musique/spotify/lecteur")["erreur"], "pas_connecte");

  z.processus->signaler(SIGINT);
  ASSERT_TRUE(z.processus->attendre_fin());
  const std::string journal = z.processus->sortie() + z.processus->erreurs();
  // The trace level was on: the calls to the service are in the log.
  EXPECT_NE(journal.find("appel du service de musique"), std::string::npos) << journal;
  EXPECT_NE(journal.find("jetons renouvelés"), std::string::npos) << journal;
  const auto secrets = z.comptes.secrets();
  ASSERT_GE(secrets.size(), 5u);  // a code, its verifier, two access and two refresh tokens
  for (const auto& secret : secrets) EXPECT_EQ(journal.find(secret), std::string::npos) << secret;
  z.processus.reset();
}

// Signs in the way the browser does: the link, the stand-in's consent, the return.
void connecter(ZarnMusique& z) {
  z.connecter_service("/api/musique/spotify/connexion",
                      [&](std::string_view lien) { return z.comptes.consentir(lien); });
  ASSERT_EQ(z.json_de("GET", "/api/musique/spotify")["connecte"], true);
}

TEST(MusiqueBoutEnBout, LesCommandesSansCorpsNAnnoncentAucunType) {
  struct Cas {
    std::string commande;
    std::string appel;  // "METHOD path" the service must receive
  };
  const Cas cas[] = {
      {R"({"action":"pause"})", "PUT /v1/me/player/pause"},
      {R"({"action":"suivant"})", "POST /v1/me/player/next"},
      {R"({"action":"precedent"})", "POST /v1/me/player/previous"},
      {R"({"action":"jouer"})", "PUT /v1/me/player/play"},
  };
  ZarnMusique z;
  connecter(z);
  for (const auto& c : cas) {
    z.api.serveur().effacer_requetes();
    EXPECT_TRUE(z.json_de("POST", "/api/musique/spotify/commande", c.commande)["erreur"].is_null()) << c.commande;
    bool vu = false;
    for (const auto& q : z.api.requetes()) {
      if (q.methode + " " + q.chemin != c.appel) continue;
      vu = true;
      EXPECT_EQ(q.corps, "") << c.appel;
      EXPECT_EQ(q.entete("content-type"), nullptr) << c.appel << ": " << *q.entete("content-type");
      ASSERT_NE(q.entete("content-length"), nullptr) << c.appel;
      EXPECT_EQ(*q.entete("content-length"), "0") << c.appel;
    }
    EXPECT_TRUE(vu) << c.appel;
  }
  // A playlist to play is the one body, and it says it is JSON.
  z.api.serveur().effacer_requetes();
  z.json_de("POST", "/api/musique/spotify/commande", R"({"action":"jouer","playlist":"3cEYpjA9oz9GiPac4AsH4n"})");
  const RequeteRecue* jouer = nullptr;
  const auto recues = z.api.requetes();
  for (const auto& q : recues)
    if (q.methode == "PUT" && q.chemin == "/v1/me/player/play") jouer = &q;
  ASSERT_NE(jouer, nullptr);
  ASSERT_NE(jouer->entete("content-type"), nullptr);
  EXPECT_EQ(*jouer->entete("content-type"), "application/json");
}

// The mini player asks for the player every few seconds. A refresh that fails is told once by
// its cause, and the polls after it send no token request.
TEST(MusiqueBoutEnBout, UnRenouvellementManqueNEstPasRedemandeAChaqueSondage) {
  struct Cas {
    std::string nom;
    PanneMusique panne;
    std::string code;     // the first poll's
    std::string ensuite;  // the next polls'
    bool connecte;        // the tokens kept
  };
  const Cas cas[] = {
      {"refus 403", PanneMusique::reponse(403, R"({"error":"invalid_client"})"), "connexion_perdue", "pas_connecte",
       false},
      {"réponse sans jeton", PanneMusique::reponse(200, R"({"token_type":"Bearer"})"), "connexion_perdue",
       "pas_connecte", false},
      {"service indisponible", PanneMusique::reponse(503), "hors_ligne", "hors_ligne", true},
  };
  for (const auto& c : cas) {
    ZarnMusique z;
    connecter(z);
    z.comptes.expirer_acces();
    z.comptes.panne("POST", "/api/token", c.panne);
    z.comptes.serveur().effacer_requetes();
    EXPECT_EQ(z.json_de("GET", "/api/musique/spotify/lecteur")["erreur"], c.code) << c.nom;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(z.json_de("GET", "/api/musique/spotify/lecteur")["erreur"], c.ensuite) << c.nom;
    EXPECT_EQ(z.comptes.requetes().size(), 1u) << c.nom;
    EXPECT_EQ(z.json_de("GET", "/api/musique/spotify")["connecte"], c.connecte) << c.nom;
  }
}

// The Web API refusing every access token while every refresh succeeds. Two minutes of the mini
// player's polls (40, one every 3 s; nothing here depends on the time between them, so they go
// one after the other) ask the accounts service once; the polls and the status agree that the
// author must sign in again.
TEST(MusiqueBoutEnBout, JetonsNeufsRefusesParLeService) {
  ZarnMusique z;
  connecter(z);
  z.api.panne("GET", "/v1/me/player", PanneMusique::reponse(401, R"({"error":{"status":401}})"));
  z.comptes.serveur().effacer_requetes();
  std::vector<std::string> codes;
  for (int i = 0; i < 40; ++i) codes.push_back(z.json_de("GET", "/api/musique/spotify/lecteur")["erreur"]);
  EXPECT_EQ(codes.front(), "connexion_perdue");
  EXPECT_EQ(std::count(codes.begin() + 1, codes.end(), "pas_connecte"), 39);
  EXPECT_EQ(z.comptes.requetes().size(), 1u);
  const auto s = z.json_de("GET", "/api/musique/spotify");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["disponible"], true);
}

}  // namespace

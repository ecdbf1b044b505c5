#include "serveur/musique/appel.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "serveur/musique/tests/banc_musique.hpp"

namespace zarn::musique {
namespace {

using test::BancMusique;
using test::PanneMusique;

// Signed in through the stand-ins, then the stored tokens set to end at `fin` (relative to now).
void connecte_jusqua(BancMusique& b, std::int64_t fin) {
  b.connecter();
  auto j = b.jetons().value();
  j.expire = static_cast<std::uint64_t>(static_cast<std::int64_t>(b.maintenant) + fin);
  b.poser_jetons(j);
  b.comptes.serveur().effacer_requetes();
}

TEST(AppelSpotify, FenetreDeRenouvellement) {
  struct Cas {
    std::int64_t fin;
    bool renouvele;
  };
  for (const Cas c : {Cas{60, true}, Cas{61, false}, Cas{0, true}, Cas{-10, true}, Cas{3600, false}}) {
    BancMusique b;
    connecte_jusqua(b, c.fin);
    const auto avant = b.jetons().value();
    auto r = appel_spotify(*b.etat, "GET", "/me/player");
    ASSERT_TRUE(r) << c.fin;
    EXPECT_EQ(r->statut, 200);
    EXPECT_EQ(b.demandes_jetons(), c.renouvele ? 1u : 0u) << c.fin;
    const auto apres = b.jetons().value();
    const auto appel = b.api.requetes().back();
    EXPECT_EQ(*appel.entete("authorization"), "Bearer " + apres.acces);
    if (c.renouvele) {
      EXPECT_NE(apres.acces, avant.acces);
      EXPECT_EQ(apres.expire, b.maintenant + 3600);
      const auto demande = b.comptes.requetes().back();
      EXPECT_EQ(demande.corps, "grant_type=refresh_token&refresh_token=" + avant.renouveau +
                                   "&client_id=" + std::string(test::CLIENT_ESSAI));
    } else {
      EXPECT_EQ(apres.acces, avant.acces);
    }
  }
}

TEST(AppelSpotify, RenouveauGardeQuandLaReponseNenDonnePas) {
  BancMusique b;
  connecte_jusqua(b, 10);
  const auto avant = b.jetons().value();
  b.comptes.sans_renouveau(true);
  b.comptes.duree(std::nullopt);
  ASSERT_TRUE(appel_spotify(*b.etat, "GET", "/me/player"));
  const auto apres = b.jetons().value();
  EXPECT_NE(apres.acces, avant.acces);
  EXPECT_EQ(apres.renouveau, avant.renouveau);
  EXPECT_EQ(apres.expire, b.maintenant + 3600);
}

TEST(AppelSpotify, Un401PuisSucces) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  const auto avant = b.jetons().value();
  b.comptes.expirer_acces();  // the service no longer takes the stored access token
  auto r = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->statut, 200);
  EXPECT_EQ(r->valeur["device"]["name"], "Bureau");
  EXPECT_EQ(b.demandes_jetons(), 1u);
  EXPECT_EQ(b.api.requetes().size(), 2u);
  EXPECT_NE(b.jetons()->acces, avant.acces);
}

// The Web API refusing the tokens a refresh has just given: no third attempt, and the author is
// signed out, so that no later call asks for tokens again and the status agrees with the code.
TEST(AppelSpotify, Un401ApresRenouvellementDeconnecte) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  b.api.panne("GET", "/v1/me/player", PanneMusique::reponse(401, "{}"));
  auto r = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "connexion_perdue");
  EXPECT_EQ(b.api.requetes().size(), 2u);  // no third attempt
  EXPECT_EQ(b.demandes_jetons(), 1u);
  EXPECT_FALSE(b.jetons());
  EXPECT_EQ(statut_spotify(*b.etat).connecte, false);
  for (int i = 0; i < 3; ++i) {
    r = appel_spotify(*b.etat, "GET", "/me/player");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "pas_connecte");
  }
  EXPECT_EQ(b.api.requetes().size(), 2u);
  EXPECT_EQ(b.demandes_jetons(), 1u);
}

// Tokens stored meanwhile by a new sign-in are not the ones refused: they stay.
TEST(AppelSpotify, Un401ApresRenouvellementGardeUneNouvelleConnexion) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  b.api.serveur().repondre_avec("GET", "/v1/me/player", [&](const test::RequeteRecue&) {
    if (b.api.requetes().size() == 2) b.poser_jetons({"acces-nouveau", "renouveau-nouveau", b.maintenant + 3600});
    return test::json_statut(401, "{}");
  });
  auto r = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "connexion_perdue");
  ASSERT_TRUE(b.jetons());
  EXPECT_EQ(b.jetons()->acces, "acces-nouveau");
}

// A refresh that fails: a service out of reach or busy keeps the tokens; any answer that gives
// none signs the author out.
TEST(AppelSpotify, RenouvellementQuiEchoue) {
  struct Cas {
    std::string nom;
    PanneMusique panne;
    std::string_view code;
    bool efface;
  };
  const Cas cas[] = {
      {"500", PanneMusique::reponse(500), "hors_ligne", false},
      {"503", PanneMusique::reponse(503), "hors_ligne", false},
      {"429", PanneMusique::reponse(429), "hors_ligne", false},
      {"coupure", PanneMusique::fermeture(), "hors_ligne", false},
      {"réponse sans accès", PanneMusique::reponse(200, R"({"access_token":""})"), "connexion_perdue", true},
      {"réponse sans jeton", PanneMusique::reponse(200, R"({"token_type":"Bearer"})"), "connexion_perdue", true},
      {"pas du JSON", PanneMusique::reponse(200, "<html>"), "connexion_perdue", true},
      {"redirection", PanneMusique::reponse(302), "connexion_perdue", true},
      {"403", PanneMusique::reponse(403), "connexion_perdue", true},
      {"404", PanneMusique::reponse(404), "connexion_perdue", true},
      {"400", PanneMusique::reponse(400, R"({"error":"invalid_grant"})"), "connexion_perdue", true},
      {"401", PanneMusique::reponse(401, R"({"error":"invalid_client"})"), "connexion_perdue", true},
  };
  for (const auto& c : cas) {
    BancMusique b;
    connecte_jusqua(b, 30);
    const std::string avant = b.entree();
    b.comptes.panne("POST", "/api/token", c.panne);
    auto r = appel_spotify(*b.etat, "GET", "/me/player");
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error(), c.code) << c.nom;
    EXPECT_EQ(b.entree(), c.efface ? "" : avant) << c.nom;
    EXPECT_EQ(b.api.requetes().size(), 0u) << c.nom;
  }
}

// After a failed refresh the next calls answer without a token request until the pause ends;
// the pause grows while the failures go on, and a sign-in lifts it.
TEST(AppelSpotify, PauseApresUnRenouvellementManque) {
  struct Cas {
    std::string nom;
    PanneMusique panne;
    std::string_view code;
    std::string_view ensuite;  // what the calls during the pause answer
  };
  const Cas cas[] = {
      {"503", PanneMusique::reponse(503), "hors_ligne", "hors_ligne"},
      {"coupure", PanneMusique::fermeture(), "hors_ligne", "hors_ligne"},
      {"403", PanneMusique::reponse(403), "connexion_perdue", "pas_connecte"},
  };
  for (const auto& c : cas) {
    BancMusique b;
    connecte_jusqua(b, 30);
    b.comptes.panne("POST", "/api/token", c.panne);
    EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), c.code) << c.nom;
    ASSERT_EQ(b.demandes_jetons(), 1u) << c.nom;
    for (int i = 0; i < 5; ++i) {
      b.instant += std::chrono::seconds(3);
      EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), c.ensuite) << c.nom;
    }
    EXPECT_EQ(b.demandes_jetons(), 1u) << c.nom;
    EXPECT_EQ(b.api.requetes().size(), 0u) << c.nom;
  }

  // A service down for long: one request per pause, each pause twice the last, up to the cap.
  BancMusique b;
  connecte_jusqua(b, 30);
  b.comptes.panne("POST", "/api/token", PanneMusique::reponse(503));
  std::vector<std::size_t> demandes;
  auto duree = PAUSE_RENOUVELLEMENT_MIN;
  EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), "hors_ligne");
  for (int tour = 0; tour < 7; ++tour) {
    b.instant += duree - std::chrono::seconds(1);
    EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), "hors_ligne");
    demandes.push_back(b.demandes_jetons());
    b.instant += std::chrono::seconds(1);
    EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), "hors_ligne");
    demandes.push_back(b.demandes_jetons());
    duree = std::min(duree * 2, PAUSE_RENOUVELLEMENT_MAX);
  }
  EXPECT_EQ(demandes, (std::vector<std::size_t>{1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8}));
  EXPECT_EQ(duree, PAUSE_RENOUVELLEMENT_MAX);
  EXPECT_TRUE(b.jetons());

  // The service is back, and the author signs in again during a pause: the call goes through.
  b.comptes.lever_pannes();
  connecte_jusqua(b, 30);
  ASSERT_TRUE(appel_spotify(*b.etat, "GET", "/me/player"));
  EXPECT_EQ(b.demandes_jetons(), 1u);
}

TEST(AppelSpotify, RefusReelParLeServiceDeComptes) {
  BancMusique b;
  connecte_jusqua(b, 30);
  b.comptes.revoquer();
  auto r = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "connexion_perdue");
  EXPECT_FALSE(b.jetons());
  EXPECT_FALSE(statut_spotify(*b.etat).connecte);
}

TEST(AppelSpotify, SansJetonsRienNestEnvoye) {
  BancMusique b;
  auto r = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "pas_connecte");
  b.coffre->ecrire_coffre(ENTREE_JETONS, R"({"acces":"a","expire":1})");
  EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), "pas_connecte");
  EXPECT_EQ(b.api.requetes().size(), 0u);
  EXPECT_EQ(b.comptes.requetes().size(), 0u);
}

TEST(AppelSpotify, CorpsEtReponses) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  // 204 with an empty body: (204, null).
  b.api.lecteur(nullptr);
  auto vide = appel_spotify(*b.etat, "GET", "/me/player");
  ASSERT_TRUE(vide);
  EXPECT_EQ(vide->statut, 204);
  EXPECT_TRUE(vide->valeur.is_null());
  // A body goes as JSON; none goes as an empty one with its length said.
  ASSERT_TRUE(appel_spotify(*b.etat, "PUT", "/me/player/play", json::Json{{"context_uri", "spotify:playlist:x"}}));
  ASSERT_TRUE(appel_spotify(*b.etat, "POST", "/me/player/next"));
  const auto requetes = b.api.requetes();
  ASSERT_EQ(requetes.size(), 3u);
  EXPECT_EQ(requetes[1].corps, R"({"context_uri":"spotify:playlist:x"})");
  EXPECT_EQ(*requetes[1].entete("content-type"), "application/json");
  EXPECT_EQ(requetes[2].corps, "");
  EXPECT_EQ(*requetes[2].entete("content-length"), "0");
  // A reply that is not JSON reads as null; an error status comes back as it is.
  b.api.panne("GET", "/v1/me/playlists", PanneMusique::reponse(502, "<html>"));
  auto erreur = appel_spotify(*b.etat, "GET", "/me/playlists?limit=50");
  ASSERT_TRUE(erreur);
  EXPECT_EQ(erreur->statut, 502);
  EXPECT_TRUE(erreur->valeur.is_null());
}

TEST(AppelSpotify, ServiceInjoignable) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  b.api.panne("GET", "/v1/me/player", PanneMusique::fermeture());
  EXPECT_EQ(appel_spotify(*b.etat, "GET", "/me/player").error(), "hors_ligne");
  EXPECT_TRUE(b.jetons());
}

// A stored access token that could not go into a header is refreshed rather than sent.
TEST(AppelSpotify, JetonRangeIntransmissible) {
  BancMusique b;
  connecte_jusqua(b, 3600);
  auto j = b.jetons().value();
  j.acces = "abc\r\nX-Injecte: 1";
  b.poser_jetons(j);
  ASSERT_TRUE(appel_spotify(*b.etat, "GET", "/me/player"));
  EXPECT_EQ(b.demandes_jetons(), 1u);
  for (const auto& r : b.api.requetes()) EXPECT_EQ(r.entete("x-injecte"), nullptr);
}

// Two calls that find the tokens stale at once refresh once: the second takes what the first
// stored instead of spending the same refresh token again.
TEST(AppelSpotify, RenouvellementsSimultanes) {
  BancMusique b;
  connecte_jusqua(b, 10);
  std::vector<std::thread> fils;
  std::vector<int> statuts(4, 0);
  for (int i = 0; i < 4; ++i)
    fils.emplace_back([&, i] {
      auto r = appel_spotify(*b.etat, "GET", "/me/player");
      statuts[i] = r ? static_cast<int>(r->statut) : -1;
    });
  for (auto& f : fils) f.join();
  EXPECT_EQ(statuts, (std::vector<int>{200, 200, 200, 200}));
  EXPECT_EQ(b.demandes_jetons(), 1u);
}

}  // namespace
}  // namespace zarn::musique

#include "serveur/musique/lecteur.hpp"

#include <gtest/gtest.h>

#include "serveur/musique/tests/banc_musique.hpp"

namespace zarn::musique {
namespace {

using http::Methode;
using json::Json;
using test::BancMusique;
using test::PanneMusique;

// The start of the body sent when no player state is known, left open after the erreur key. Tests
// append null} or a quoted code and a brace, so the comparison covers the whole text, key order
// included.
const std::string NUL_ERREUR = R"({"en_lecture":false,"titre":null,"artiste":null,"appareil":null,"erreur":)";

// A bench that has already signed in. The accounts server's log is cleared after connecter(), not
// before, so that the sign-in's own requests are not in it when the test begins.
struct Connecte : BancMusique {
  Connecte() {
    connecter();
    comptes.serveur().effacer_requetes();
  }
  // The API calls made, as "METHOD target".
  std::vector<std::string> appels() const {
    std::vector<std::string> a;
    for (const auto& r : api.requetes()) a.push_back(r.methode + " " + r.cible);
    return a;
  }
  // Returns the reply parsed, for tests that look at single fields; those that check the exact
  // text call appeler instead.
  Json commande(std::string corps) { return appeler_json(Methode::Post, "/api/musique/spotify/commande", corps); }
};

TEST(LecteurSpotify, LectureDuLecteur) {
  // 120 é make 240 bytes. The expected title is the first 200 bytes, which is 100 characters, so
  // the limit counts characters and does not cut one in half.
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "é";
  struct Cas {
    std::string nom;
    std::string lecteur;  // GET /me/player's body; "null": 204
    std::string attendu;
  };
  // Values of the wrong type count as absent rather than failing the reply: is_playing "oui" gives
  // false and a device name of 4 gives null. Artists without a name, or that are not objects, are
  // skipped; the others are joined with a comma, and none left gives null.
  const Cas cas[] = {
      {"aucun lecteur (204)", "null", NUL_ERREUR + "null}"},
      {"deux artistes",
       R"({"is_playing":true,"device":{"name":"Salon"},)"
       R"("item":{"name":"Onde","artists":[{"name":"A"},{"id":"x"},3,{"name":"B"}]}})",
       R"({"en_lecture":true,"titre":"Onde","artiste":"A, B","appareil":"Salon","erreur":null})"},
      {"artistes sans nom", R"({"item":{"name":"Onde","artists":[{"id":"x"}]}})",
       R"({"en_lecture":false,"titre":"Onde","artiste":null,"appareil":null,"erreur":null})"},
      {"titre de 150 caractères", R"({"is_playing":"oui","item":{"name":")" + std::string(150, 't') + "\"}}",
       R"({"en_lecture":false,"titre":")" + std::string(100, 't') +
           R"(","artiste":null,"appareil":null,"erreur":null})"},
      {"titre accentué", R"({"item":{"name":")" + accents + R"("},"device":{"name":4}})",
       R"({"en_lecture":false,"titre":")" + accents.substr(0, 200) +
           R"(","artiste":null,"appareil":null,"erreur":null})"},
      {"pas un objet", "[1,2]", NUL_ERREUR + "null}"},
  };
  for (const auto& c : cas) {
    Connecte b;
    b.api.lecteur(Json::parse(c.lecteur));
    EXPECT_EQ(b.appeler(Methode::Get, "/api/musique/spotify/lecteur").corps, c.attendu) << c.nom;
  }
}

TEST(LecteurSpotify, StatutsEnCodes) {
  // Only 401, 403, 404 and 429 have a code of their own; any other status tried here, 302 and 402
  // included, comes out as "serveur".
  struct Cas {
    std::uint16_t statut;
    std::string code;
  };
  // Each route on a state of its own: a 401 (after the refresh it leads to) signs the author out.
  for (const Cas& c : {Cas{401, "connexion_perdue"}, Cas{403, "premium"}, Cas{404, "aucun_appareil"},
                       Cas{429, "trop_vite"}, Cas{500, "serveur"}, Cas{402, "serveur"}, Cas{302, "serveur"}}) {
    auto connecte = [&] {
      auto b = std::make_unique<Connecte>();
      b->api.panne("GET", "/v1/me/player", PanneMusique::reponse(c.statut, "{}"));
      // Pause serves as the command here because a 404 on it is reported directly, whereas a 404
      // on play leads to a search for another device.
      b->api.panne("PUT", "/v1/me/player/pause", PanneMusique::reponse(c.statut, "{}"));
      b->api.panne("GET", "/v1/me/playlists", PanneMusique::reponse(c.statut, "{}"));
      return b;
    };
    const std::string attendu = NUL_ERREUR + "\"" + c.code + "\"}";
    EXPECT_EQ(connecte()->appeler(Methode::Get, "/api/musique/spotify/lecteur").corps, attendu) << c.statut;
    EXPECT_EQ(connecte()->appeler(Methode::Post, "/api/musique/spotify/commande", R"({"action":"pause"})").corps,
              attendu)
        << c.statut;
    // A failed list keeps its shape: an empty array beside the code, not the player body.
    EXPECT_EQ(connecte()->appeler(Methode::Get, "/api/musique/spotify/playlists").corps,
              R"({"playlists":[],"erreur":")" + c.code + "\"}")
        << c.statut;
  }
}

TEST(LecteurSpotify, SansJetons) {
  BancMusique b;
  const std::string attendu = NUL_ERREUR + "\"pas_connecte\"}";
  EXPECT_EQ(b.appeler(Methode::Get, "/api/musique/spotify/lecteur").corps, attendu);
  EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/commande", R"({"action":"jouer"})").corps, attendu);
  EXPECT_EQ(b.appeler(Methode::Get, "/api/musique/spotify/playlists").corps,
            R"({"playlists":[],"erreur":"pas_connecte"})");
  // Without tokens the routes answer by themselves; the API receives nothing.
  EXPECT_EQ(b.api.requetes().size(), 0u);
}

TEST(LecteurSpotify, Commandes) {
  struct Cas {
    std::string corps;
    std::vector<std::string> appels;
    std::string body;  // of the first call
  };
  const std::string id = "3cEYpjA9oz9GiPac4AsH4n";
  // Each command is followed by a GET of the player, whose state becomes the reply. A null
  // playlist counts as absent, unknown keys are ignored, and a valid playlist sent with precedent
  // changes nothing in the call. Play without a playlist sends an empty body, so it carries no
  // context.
  const Cas cas[] = {
      {R"({"action":"jouer"})", {"PUT /v1/me/player/play", "GET /v1/me/player"}, ""},
      {R"({"action":"jouer","playlist":")" + id + "\"}",
       {"PUT /v1/me/player/play", "GET /v1/me/player"},
       R"({"context_uri":"spotify:playlist:)" + id + "\"}"},
      {R"({"action":"pause","playlist":null})", {"PUT /v1/me/player/pause", "GET /v1/me/player"}, ""},
      {R"({"action":"suivant","autre":1})", {"POST /v1/me/player/next", "GET /v1/me/player"}, ""},
      {R"({"action":"precedent","playlist":"abc"})", {"POST /v1/me/player/previous", "GET /v1/me/player"}, ""},
  };
  for (const auto& c : cas) {
    Connecte b;
    auto r = b.commande(c.corps);
    EXPECT_TRUE(r["erreur"].is_null()) << c.corps;
    EXPECT_EQ(r["appareil"], "Bureau") << c.corps;
    EXPECT_EQ(b.appels(), c.appels) << c.corps;
    // Request 0 is the command itself; the read of the player comes after it.
    EXPECT_EQ(b.api.requetes()[0].corps, c.body) << c.corps;
  }
  // Both commands run on one bench: the flag must turn true, then false, which shows that the
  // reply is read after the command has taken effect.
  Connecte b;
  EXPECT_EQ(b.commande(R"({"action":"jouer"})")["en_lecture"], true);
  EXPECT_EQ(b.commande(R"({"action":"pause"})")["en_lecture"], false);
}

// Refused before any call to the service.
TEST(LecteurSpotify, CommandesRefusees) {
  struct Cas {
    std::string corps, code;
  };
  // The playlist is checked before the action: "inconnue" with "ab-cd" gives playlist_invalide,
  // and so does pause, which has no use for a playlist. An empty id, a dash or 65 characters are
  // refused. Action names must match exactly, capitals and accents included.
  const Cas cas[] = {
      {R"({"action":"pause","playlist":"ab-cd"})", "playlist_invalide"},
      {R"({"action":"jouer","playlist":""})", "playlist_invalide"},
      {R"({"action":"jouer","playlist":")" + std::string(65, 'a') + "\"}", "playlist_invalide"},
      {R"({"action":"inconnue","playlist":"ab-cd"})", "playlist_invalide"},
      {R"({"action":"Jouer"})", "commande_inconnue"},
      {R"({"action":"précédent"})", "commande_inconnue"},
      {R"({"action":""})", "commande_inconnue"},
  };
  for (const auto& c : cas) {
    Connecte b;
    EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/commande", c.corps).corps,
              NUL_ERREUR + "\"" + c.code + "\"}")
        << c.corps;
    EXPECT_TRUE(b.api.requetes().empty()) << c.corps;
  }
  Connecte b;
  // A missing action, a field of the wrong type or an array is valid JSON of the wrong shape,
  // hence 422; text that does not parse gives 400 below.
  for (const std::string corps : {R"({})", R"({"action":3})", R"({"action":"jouer","playlist":4})", R"(["jouer"])"})
    EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/commande", corps).statut, 422) << corps;
  EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/commande", "pas du json").statut, 400);
  EXPECT_TRUE(b.api.requetes().empty());
}

// When play answers 404, the route lists the devices and plays again on one of them, named in
// device_id. The expected call lists fix each step, and show that the player is read only after a
// play that worked.
TEST(LecteurSpotify, RepliSurUnAppareil) {
  struct Cas {
    std::string nom;
    std::string corps;
    Json appareils;
    std::vector<std::string> appels;
    std::string code;  // empty: success
    std::string body_second;
  };
  // The first entry has no id and is skipped, so ab12 is chosen although it is not active, and zz
  // is not used.
  const Json deux = Json::array({{{"name", "sans id"}}, {{"id", "ab12"}, {"is_active", false}}, {{"id", "zz"}}});
  // The first id found decides: with ab-12 ahead of cd34, the dash makes it unusable and the
  // search stops there, without a second play. An empty list, or an object in place of a list,
  // ends the same way. Pause has no fallback and makes a single call.
  const Cas cas[] = {
      {"jouer sans playlist",
       R"({"action":"jouer"})",
       deux,
       {"PUT /v1/me/player/play", "GET /v1/me/player/devices", "PUT /v1/me/player/play?device_id=ab12",
        "GET /v1/me/player"},
       "",
       "{}"},
      {"jouer une playlist",
       R"({"action":"jouer","playlist":"pl1"})",
       deux,
       {"PUT /v1/me/player/play", "GET /v1/me/player/devices", "PUT /v1/me/player/play?device_id=ab12",
        "GET /v1/me/player"},
       "",
       R"({"context_uri":"spotify:playlist:pl1"})"},
      {"aucun appareil",
       R"({"action":"jouer"})",
       Json::array(),
       {"PUT /v1/me/player/play", "GET /v1/me/player/devices"},
       "aucun_appareil",
       ""},
      {"identifiant avec tiret",
       R"({"action":"jouer"})",
       Json::array({{{"id", "ab-12"}}, {{"id", "cd34"}}}),
       {"PUT /v1/me/player/play", "GET /v1/me/player/devices"},
       "aucun_appareil",
       ""},
      {"liste qui n'en est pas une",
       R"({"action":"jouer"})",
       Json{{"id", "ab12"}},
       {"PUT /v1/me/player/play", "GET /v1/me/player/devices"},
       "aucun_appareil",
       ""},
      {"pause sans appareil", R"({"action":"pause"})", deux, {"PUT /v1/me/player/pause"}, "aucun_appareil", ""},
  };
  for (const auto& c : cas) {
    Connecte b;
    b.api.appareil_actif(false);
    b.api.appareils(c.appareils);
    auto r = b.commande(c.corps);
    EXPECT_EQ(b.appels(), c.appels) << c.nom;
    if (c.code.empty()) {
      EXPECT_TRUE(r["erreur"].is_null()) << c.nom;
      // Request 2 is the second play, after the first play and the device list. Without a playlist
      // it sends {} where the first play sent an empty body; with one it repeats the context.
      EXPECT_EQ(b.api.requetes()[2].corps, c.body_second) << c.nom;
      EXPECT_EQ(*b.api.requetes()[2].entete("content-type"), "application/json") << c.nom;
    } else {
      EXPECT_EQ(r["erreur"], c.code) << c.nom;
    }
  }
}

TEST(LecteurSpotify, RepliEnEchec) {
  {
    Connecte b;
    b.api.appareil_actif(false);
    // An error status on the device list is not passed on as "serveur"; the answer stays that of
    // the first play, no device.
    b.api.panne("GET", "/v1/me/player/devices", PanneMusique::reponse(500, "{}"));
    EXPECT_EQ(b.commande(R"({"action":"jouer"})")["erreur"], "aucun_appareil");
  }
  {
    // The second call's own status decides; there is no further fallback.
    Connecte b;
    // The fault covers both plays, with or without device_id, so the three requests are play,
    // devices, play.
    b.api.panne("PUT", "/v1/me/player/play", PanneMusique::reponse(404, "{}"));
    EXPECT_EQ(b.commande(R"({"action":"jouer"})")["erreur"], "aucun_appareil");
    EXPECT_EQ(b.api.requetes().size(), 3u);
  }
  {
    Connecte b;
    b.api.appareil_actif(false);
    // Unlike an error status, a connection dropped while listing devices is reported as offline.
    b.api.panne("GET", "/v1/me/player/devices", PanneMusique::fermeture());
    EXPECT_EQ(b.commande(R"({"action":"jouer"})")["erreur"], "hors_ligne");
  }
  {
    // A command that worked, whose state cannot be read: no error, nothing reported.
    Connecte b;
    b.api.panne("GET", "/v1/me/player", PanneMusique::reponse(500));
    EXPECT_EQ(b.appeler(Methode::Post, "/api/musique/spotify/commande", R"({"action":"suivant"})").corps,
              NUL_ERREUR + "null}");
  }
}

TEST(LecteurSpotify, Playlists) {
  // The image is the last one listed and must be https: an http or malformed last entry gives
  // null, without going back to an earlier one. The count prefers items over tracks (12, not 30),
  // turns negative or fractional totals into 0 and caps 5000000000 at 4294967295. Names are cut to
  // 100 characters. Entries without an id, with a dash in it or with 65 characters are dropped,
  // while 64 pass.
  const Json items = Json::array({
      {{"id", "deuxImages"},
       {"name", "Deux"},
       {"images", {{{"url", "https://a/1.jpg"}}, {{"url", "https://a/2.jpg"}}}},
       {"items", {{"total", 12}}},
       {"tracks", {{"total", 30}}}},
      {{"id", "derniereHttp"},
       {"name", std::string(120, 'n')},
       {"images", {{{"url", "https://a/1.jpg"}}, {{"url", "http://a/2.jpg"}}}},
       {"tracks", {{"total", 30}}}},
      {{"id", std::string(65, 'a')}, {"name", "trop long"}},
      {{"name", "sans id"}},
      {{"id", "av-ec"}, {"name", "tiret"}},
      "pas un objet",
      {{"id", "rien"}, {"name", nullptr}, {"images", Json::array()}, {"items", {{"total", -3}}}, {"tracks", 7}},
      {{"id", "enorme"}, {"tracks", {{"total", 5000000000LL}}}},
      {{"id", std::string(64, 'b')}, {"images", {{{"url", "https://x"}}, 3}}, {"items", {{"total", 1.5}}}},
  });
  Connecte b;
  b.api.playlists({{"items", items}, {"next", "https://api/page2"}});
  auto r = b.appeler(Methode::Get, "/api/musique/spotify/playlists");
  EXPECT_EQ(r.corps, R"({"playlists":[)"
                     R"({"id":"deuxImages","nom":"Deux","image":"https://a/2.jpg","morceaux":12},)"
                     R"({"id":"derniereHttp","nom":")" +
                         std::string(100, 'n') +
                         R"(","image":null,"morceaux":30},)"
                         R"({"id":"rien","nom":"","image":null,"morceaux":0},)"
                         R"({"id":"enorme","nom":"","image":null,"morceaux":4294967295},)"
                         R"({"id":")" +
                         std::string(64, 'b') + R"(","nom":"","image":null,"morceaux":0}],"erreur":null})");
  // The next link in the reply is not followed: one page of at most 50 playlists is requested.
  EXPECT_EQ(b.appels(), std::vector<std::string>{"GET /v1/me/playlists?limit=50"});

  // An items value that is not an array gives an empty list without an error.
  b.api.playlists({{"items", "rien"}});
  EXPECT_EQ(b.appeler(Methode::Get, "/api/musique/spotify/playlists").corps, R"({"playlists":[],"erreur":null})");
}

}  // namespace
}  // namespace zarn::musique

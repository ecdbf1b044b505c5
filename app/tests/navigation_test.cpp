#include "app/navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zarn::fenetre;

TEST(Navigation, PrefixeAutorise) {
  struct Cas {
    std::string url, prefixe;
  };
  for (const auto& c : std::vector<Cas>{
           {"http://127.0.0.1:4710/?k=abc", "http://127.0.0.1:4710/"},
           {"http://127.0.0.1:4710/", "http://127.0.0.1:4710/"},
           {"http://127.0.0.1:4710", "http://127.0.0.1:4710/"},
           {"http://127.0.0.1:4710///?k=a?b", "http://127.0.0.1:4710/"},
           // Only the first "?" cuts: a later one belongs to the query.
           {"http://127.0.0.1:4710/app/?k=1", "http://127.0.0.1:4710/app/"},
       })
    EXPECT_EQ(prefixe_autorise(c.url), c.prefixe) << c.url;
}

TEST(Navigation, FiltreDesNavigations) {
  const std::string prefixe = prefixe_autorise("http://127.0.0.1:4710/?k=jeton");
  struct Cas {
    std::string adresse;
    bool permise;
  };
  for (const auto& c : std::vector<Cas>{
           // The first load, with the token and with a project file.
           {"http://127.0.0.1:4710/?k=jeton", true},
           {"http://127.0.0.1:4710/?k=jeton#/ouvrir-zarn?f=%2Fhome%2Fa%2Fmon%20projet.zarn", true},
           // A second instance opens without a token.
           {"http://127.0.0.1:4710/", true},
           {"http://127.0.0.1:4710/#/ouvrir-zarn?f=%2Fx.zarn", true},
           {"http://127.0.0.1:4710", true},
           {"http://127.0.0.1:4710/api/sante", true},
           {"blob:http://127.0.0.1:4710/5f2a", true},
           {"data:text/html,<p>x</p>", true},
           {"about:blank", true},
           {"about:srcdoc", true},
           // Leaving the local server.
           {"https://exemple.org/", false},
           {"http://exemple.org/", false},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
           {"http://127.0.0.1:4711/", false},
           {"http://127.0.0.1:47100/", false},
           {"http://127.0.0.1:4710@exemple.org/", false},
           {"http://127.0.0.1:4710.exemple.org/", false},
           {"http://localhost:4710/", false},
           {"https://127.0.0.1:4710/", false},
           // Byte for byte, case included.
           {"HTTP://127.0.0.1:4710/", false},
           {"Data:text/html,x", false},
           {"BLOB:http://127.0.0.1:4710/5f2a", false},
           {" http://127.0.0.1:4710/", false},
           {"", false},
       })
    EXPECT_EQ(navigation_permise(c.adresse, prefixe), c.permise) << c.adresse;
}

TEST(Navigation, PrefixeSansJetonNiFragment) {
  // The prefix comes from the server's address: a fragment's own "?" must not move it.
  const std::string prefixe = prefixe_autorise("http://127.0.0.1:4710/");
  EXPECT_EQ(prefixe, "http://127.0.0.1:4710/");
  EXPECT_TRUE(navigation_permise("http://127.0.0.1:4710/#/ouvrir-zarn?f=%2Fx.zarn", prefixe));
  EXPECT_TRUE(navigation_permise("http://127.0.0.1:4710/projets/3", prefixe));
}

TEST(Navigation, CadreDuLecteurDeMusique) {
  struct Cas {
    std::string adresse, cadre;
    bool permise;
  };
  for (const auto& c : std::vector<Cas>{
           {"https://open.spotify.com/embed/playlist/37i9dQZF1DXcBWIGoYBM5M", "zarn-lecteur", true},
           {"https://www.youtube-nocookie.com/embed/videoseries?list=PL1", "zarn-lecteur", true},
           {"https://widget.deezer.com/widget/auto/album/302127", "zarn-lecteur", true},
           // Another frame (the main one has no name), another page of the host, another host.
           {"https://open.spotify.com/embed/playlist/37i9dQZF1DXcBWIGoYBM5M", "", false},
           {"https://open.spotify.com/embed/playlist/37i9dQZF1DXcBWIGoYBM5M", "autre", false},
           {"https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M", "zarn-lecteur", false},
           {"https://www.youtube.com/embed/x", "zarn-lecteur", false},
           {"https://open.spotify.com.exemple.org/embed/x", "zarn-lecteur", false},
           {"http://open.spotify.com/embed/playlist/x", "zarn-lecteur", false},
           {"HTTPS://open.spotify.com/embed/playlist/x", "zarn-lecteur", false},
       })
    EXPECT_EQ(navigation_lecteur_permise(c.adresse, c.cadre), c.permise) << c.adresse << " / " << c.cadre;
}

TEST(Navigation, NouvellesFenetres) {
  const std::string prefixe = "http://127.0.0.1:4710/";
  struct Cas {
    std::string adresse;
    NouvelleFenetre decision;
  };
  for (const auto& c : std::vector<Cas>{
           {"https://accounts.exemple.org/o/oauth2/auth?x=1", NouvelleFenetre::OuvrirNavigateur},
           {"http://exemple.org/", NouvelleFenetre::OuvrirNavigateur},
           {"http://127.0.0.1:4711/", NouvelleFenetre::OuvrirNavigateur},
           // Pages of the local server have no session in an outside browser: no window at all.
           {"http://127.0.0.1:4710/", NouvelleFenetre::Ignorer},
           {"http://127.0.0.1:4710/api/export", NouvelleFenetre::Ignorer},
           {"http://127.0.0.1:4710", NouvelleFenetre::Ignorer},
           {"file:///etc/passwd", NouvelleFenetre::Ignorer},
           {"javascript:alert(1)", NouvelleFenetre::Ignorer},
           {"blob:http://127.0.0.1:4710/5f2a", NouvelleFenetre::Ignorer},
           {"data:text/html,x", NouvelleFenetre::Ignorer},
           {"about:blank", NouvelleFenetre::Ignorer},
           {"mailto:a@exemple.org", NouvelleFenetre::Ignorer},
           {"HTTPS://exemple.org/", NouvelleFenetre::Ignorer},
           {"", NouvelleFenetre::Ignorer},
       })
    EXPECT_EQ(decider_nouvelle_fenetre(c.adresse, prefixe), c.decision) << c.adresse;
}

TEST(Navigation, Permissions) {
  const std::string prefixe = "http://127.0.0.1:4710/";
  const std::string locale = "http://127.0.0.1:4710/#/seance";
  struct Cas {
    GenrePermission genre;
    std::string page;
    ReponsePermission reponse;
  };
  constexpr auto oui = ReponsePermission::Autoriser;
  constexpr auto defaut = ReponsePermission::Defaut;
  for (const auto& c : std::vector<Cas>{
           {GenrePermission::Microphone, locale, oui},
           {GenrePermission::Microphone, "http://127.0.0.1:4710", oui},
           {GenrePermission::Microphone, "http://127.0.0.1:4710/?k=jeton", oui},
           // The microphone belongs to the studio's own pages only.
           {GenrePermission::Microphone, "data:text/html,<script>getUserMedia()</script>", defaut},
           {GenrePermission::Microphone, "blob:http://127.0.0.1:4710/5f2a", defaut},
           {GenrePermission::Microphone, "about:blank", defaut},
           {GenrePermission::Microphone, "http://127.0.0.1:4711/", defaut},
           {GenrePermission::Microphone, "http://localhost:4710/", defaut},
           {GenrePermission::Microphone, "https://exemple.org/", defaut},
           {GenrePermission::Microphone, "", defaut},
           // Every other kind keeps the web view's handling, even for the studio.
           {GenrePermission::Camera, locale, defaut},
           {GenrePermission::MicrophoneEtCamera, locale, defaut},
           {GenrePermission::Ecran, locale, defaut},
           {GenrePermission::Localisation, locale, defaut},
           {GenrePermission::Notifications, locale, defaut},
           {GenrePermission::PressePapiers, locale, defaut},
           {GenrePermission::Autre, locale, defaut},
       })
    EXPECT_EQ(decider_permission(c.genre, c.page, prefixe), c.reponse) << static_cast<int>(c.genre) << " " << c.page;
}

// Closing the real program while requests to a silent service are in flight (the agent's relay, a
// sync asked from the settings, cloud or Google, the music player, the map's drawing): it exits at
// the shutdown's deadline, long before any of those requests' own time-outs.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/tests/zarn_google.hpp"
#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/faux_musique.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/png.hpp"
#include "serveur/compte/synchro.hpp"
#include "serveur/musique/etat.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// Far beyond the deadline: only the shutdown can end these requests in time.
constexpr std::chrono::seconds SILENCE{60};
// The program has ended by then, or a request waited for its own time-out (the music player's is
// the shortest here): halfway between, so that a loaded machine has seconds for what follows the
// deadline (the final copy, the threads' end).
constexpr auto FIN_AU_PLUS_TARD = (compte::DELAI_ARRET + musique::DELAI_SPOTIFY) / 2;

struct Services {
  FauxNuage nuage;
  FauxGoogle google;
  FauxComptesMusique comptes;
  FauxApiMusique api{&comptes};
  FauxServeur marche;
};

// The model marketplace's stand-in, linked as the author's own account, offers one free model
// that draws; the manga holds a picture of its world to redraw. The picture's address.
std::string preparer_dessin(const ZarnGoogle& z, FauxServeur& marche, std::int64_t manga) {
  marche.repondre("POST", "/api/v1/auth/keys", ReponseScriptee::json(R"({"key":"sk-or"})"));
  const std::string lien = z.json_de("POST", "/api/ia/connexion")["lien_connexion"];
  const std::string state = lien.substr(lien.find("&state=") + 7);
  EXPECT_EQ(z.envoyer("GET", "/api/ia/retour?code=essai&state=" + state, {}, false).statut, 200);
  marche.repondre("GET", "/api/v1/models",
                  ReponseScriptee::json(
                      json::ecrire(json::Json{{"data",
                                               {{{"id", "openrouter/free"},
                                                 {"created", 5},
                                                 {"pricing", {{"prompt", "0"}, {"completion", "0"}}},
                                                 {"architecture", {{"output_modalities", {"image", "text"}}}}}}}})));
  const std::string univers = "/api/mangas/" + std::to_string(manga) + "/univers";
  RequeteTest image;
  image.methode = "POST";
  image.cible = univers + "/images?largeur=1600&hauteur=900&nom=Continent";
  image.corps = entete_png(1600, 900);
  image.entetes = {{"x-zarn-jeton", z.adresse.jeton}, {"Content-Type", "application/octet-stream"}};
  EXPECT_EQ(envoyer_http(z.adresse.port, image).statut, 200);
  const auto images = z.json_de("GET", univers)["images"];
  EXPECT_EQ(images.size(), 1u);
  return univers +
         "/styles/ia/dessiner?consigne=aquarelle&image_id=" + std::to_string(images[0]["id"].get<std::int64_t>());
}

TEST(Fermeture, RequetesEnCoursArreteesALEcheance) {
  struct Cas {
    std::string nom;
    bool relais = false;
    bool synchro_nuage = false;
    bool synchro_google = false;
    bool musique_et_dessin = false;
  };
  for (const auto& c : std::vector<Cas>{{"relais", true, false, false},
                                        {"synchro du compte", false, true, false},
                                        {"synchro Google", false, false, true},
                                        {"relais et synchro Google", true, false, true},
                                        {"musique et dessin de la carte", false, false, false, true}}) {
    Services s;
    // Before the program: however the case ends, the program is closed before these are awaited.
    std::vector<std::future<ReponseTest>> en_vol;
    ZarnGoogle z(s.google, {{"ZARN_NUAGE_ADRESSE", s.nuage.adresse()},
                            {"ZARN_COMPTE_BOUCLE_S", "3600,3600"},
                            {"ZARN_SPOTIFY_CLIENT_ID", "zarnEssai0123456789"},
                            {"ZARN_SPOTIFY_COMPTES_ADRESSE", s.comptes.adresse()},
                            {"ZARN_SPOTIFY_API_ADRESSE", s.api.adresse()},
                            {"ZARN_OPENROUTER_ADRESSE", s.marche.adresse()}});
    connecter_nuage(z, s.nuage);
    z.connecter(s.google, "code-z");
    ASSERT_EQ(z.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr) << c.nom;
    ASSERT_EQ(z.json_de("POST", "/api/google/synchroniser")["erreur"], nullptr) << c.nom;
    const auto manga = z.creer_manga("Kaze");

    // Each request is under way at its silent service before the program is told to close.
    auto lancer = [&](std::function<std::size_t()> nombre, std::function<bool(std::size_t)> attendre, std::string cible,
                      std::string corps, std::string methode = "POST") {
      const auto avant = nombre();
      en_vol.push_back(std::async(std::launch::async, [adresse = z.adresse, cible, corps, methode] {
        return envoyer_zarn(adresse, methode, cible, corps);
      }));
      ASSERT_TRUE(attendre(avant + 1)) << c.nom << " " << cible;
    };
    auto nuage_n = [&] { return s.nuage.nombre_requetes(); };
    auto nuage_attendre = [&](std::size_t n) { return s.nuage.attendre_requetes(n); };
    if (c.relais) {
      s.nuage.injecter(PanneNuage{.methode = "POST", .chemin = "/agent", .statut = 200, .delai = SILENCE});
      lancer(nuage_n, nuage_attendre, "/api/mangas/" + std::to_string(manga) + "/agent",
             json::ecrire(json::Json{{"message", "Bonjour"}}));
    }
    if (c.synchro_nuage) {
      s.nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .statut = 200, .delai = SILENCE});
      lancer(nuage_n, nuage_attendre, "/api/compte/synchroniser", "");
    }
    if (c.synchro_google) {
      s.google.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 503, .delai = SILENCE});
      lancer([&] { return s.google.requetes().size(); }, [&](std::size_t n) { return s.google.attendre_requetes(n); },
             "/api/google/synchroniser", "");
    }

    if (c.musique_et_dessin) {
      z.connecter_service("/api/musique/spotify/connexion",
                          [&](std::string_view lien) { return s.comptes.consentir(lien); });
      s.api.panne("GET", "/v1/me/player", PanneMusique{.statut = 200, .corps = "{}", .delai = SILENCE});
      lancer([&] { return s.api.requetes().size(); },
             [&](std::size_t n) { return s.api.serveur().attendre_requetes(n); }, "/api/musique/spotify/lecteur", "",
             "GET");
      const auto dessiner = preparer_dessin(z, s.marche, manga);
      s.marche.repondre("POST", "/api/v1/chat/completions", ReponseScriptee{.statut = 200, .delai = SILENCE});
      // The drawing reads the marketplace's catalogue, then asks for the picture.
      const auto avant = s.marche.nombre_requetes();
      en_vol.push_back(std::async(std::launch::async, [adresse = z.adresse, dessiner] {
        RequeteTest r;
        r.methode = "POST";
        r.cible = dessiner;
        r.corps = entete_png(1600, 900);
        r.entetes = {{"x-zarn-jeton", adresse.jeton}, {"Content-Type", "application/octet-stream"}};
        return envoyer_http(adresse.port, r);
      }));
      ASSERT_TRUE(s.marche.attendre_requetes(avant + 2)) << c.nom;
      EXPECT_EQ(s.marche.requetes().back().chemin, "/api/v1/chat/completions") << c.nom;
    }

    z.processus->signaler(SIGTERM);
    const auto fin = z.processus->attendre_fin(FIN_AU_PLUS_TARD);
    ASSERT_TRUE(fin) << c.nom << " : zarn attend encore le service";
    EXPECT_EQ(*fin, 0) << c.nom;
    z.processus.reset();
  }
}

}  // namespace

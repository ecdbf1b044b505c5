// Closing the real program while requests to a silent service are in flight (the agent's relay, a
// sync asked from the settings, cloud or Google): it exits within the shutdown's deadline and a
// second, whatever each request's own time-out.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/tests/zarn_google.hpp"
#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/faux_nuage.hpp"
#include "serveur/compte/synchro.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// Far beyond the deadline: only the shutdown can end these requests in time.
constexpr std::chrono::seconds SILENCE{60};

struct Services {
  FauxNuage nuage;
  FauxGoogle google;
};

TEST(Fermeture, RequetesEnCoursArreteesALEcheance) {
  struct Cas {
    std::string nom;
    bool relais = false;
    bool synchro_nuage = false;
    bool synchro_google = false;
  };
  for (const auto& c : std::vector<Cas>{{"relais", true, false, false},
                                        {"synchro du compte", false, true, false},
                                        {"synchro Google", false, false, true},
                                        {"relais et synchro Google", true, false, true}}) {
    Services s;
    // Before the program: however the case ends, the program is closed before these are awaited.
    std::vector<std::future<ReponseTest>> en_vol;
    ZarnGoogle z(s.google, {{"ZARN_NUAGE_ADRESSE", s.nuage.adresse()}, {"ZARN_COMPTE_BOUCLE_S", "3600,3600"}});
    connecter_nuage(z, s.nuage);
    z.connecter(s.google, "code-z");
    ASSERT_EQ(z.json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr) << c.nom;
    ASSERT_EQ(z.json_de("POST", "/api/google/synchroniser")["erreur"], nullptr) << c.nom;
    const auto manga = z.creer_manga("Kaze");

    // Each request is under way at its silent service before the program is told to close.
    auto lancer = [&](std::function<std::size_t()> nombre, std::function<bool(std::size_t)> attendre, std::string cible,
                      std::string corps) {
      const auto avant = nombre();
      en_vol.push_back(std::async(std::launch::async, [adresse = z.adresse, cible, corps] {
        return envoyer_zarn(adresse, "POST", cible, corps);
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

    z.processus->signaler(SIGTERM);
    const auto fin = z.processus->attendre_fin(compte::DELAI_ARRET + std::chrono::seconds(1));
    ASSERT_TRUE(fin) << c.nom << " : zarn attend encore le service";
    EXPECT_EQ(*fin, 0) << c.nom;
    z.processus.reset();
  }
}

}  // namespace

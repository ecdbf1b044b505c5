#pragma once
// The real server on an ephemeral port with a built-in dictation hub, for the tests that drive
// the stream and the commands over HTTP.
#include <gtest/gtest.h>

#include <thread>

#include "serveur/dictee/hub.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

namespace zarn::dictee::essai {

struct ServeurNatif {
  explicit ServeurNatif(std::shared_ptr<HubDicteeNative> h) : hub(std::move(h)), serveur(routeur_api(etat())) {}
  std::shared_ptr<HubDicteeNative> hub;
  zarn::test::ServeurEssai serveur;

  EtatServeur etat() const {
    EtatServeur e;
    e.dictee_native = hub;
    return e;
  }
  zarn::test::ReponseTest post(const std::string& chemin, const std::string& corps) const {
    return serveur.envoyer(serveur.requete("POST", chemin, corps, {{"Content-Type", "application/json"}}));
  }
  json::Json post_json(const std::string& chemin, const std::string& corps) const {
    auto r = post(chemin, corps);
    EXPECT_EQ(r.statut, 200) << chemin << " " << r.corps;
    return json::Json::parse(r.corps);
  }
  // The stream's handler subscribes on its own thread: wait until it has.
  void attendre_abonnes(std::size_t n) const {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hub->emetteur().abonnes() < n && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(hub->emetteur().abonnes(), n);
  }
};

}  // namespace zarn::dictee::essai

#pragma once
// The author's browser signing a started Zarn in to the stand-in cloud: the service's sign-in
// page, then the return to the program without the session.
#include <gtest/gtest.h>

#include <string>

#include "kit_test/faux_nuage.hpp"
#include "types/json.hpp"

namespace zarn::test {

// `Zarn`: a started-program fixture with json_de and envoyer.
template <class Zarn>
void connecter_nuage(const Zarn& z, FauxNuage& nuage) {
  auto s = z.json_de("POST", "/api/compte/connexion");
  ASSERT_EQ(s["connexion_en_attente"], true);
  const auto retour = nuage.consentir(s["lien_connexion"].template get<std::string>());
  ASSERT_TRUE(retour);
  auto page = z.envoyer("GET", retour->substr(retour->find("/api/")), {}, false);
  ASSERT_EQ(page.statut, 200);
  ASSERT_NE(page.corps.find("Connecté"), std::string::npos) << page.corps;
}

}  // namespace zarn::test

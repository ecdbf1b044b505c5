#pragma once
// The author's browser signing a started Zarn in to the stand-in cloud: the service's sign-in
// page, then the return to the program without the session; and a Zarn started against the
// stand-in as the account tests drive it.
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

namespace zarn::test {

inline void connecter_nuage(const ZarnLance& z, FauxNuage& nuage) {
  z.connecter_service("/api/compte/connexion", [&](std::string_view lien) { return nuage.consentir(lien); });
}

// Its service at `adresse` (the stand-in's, or a link in front of it); the loop never runs within a
// test: every run is the route's.
inline VariablesZarn variables_compte(const std::string& adresse) {
  return {{"ZARN_NUAGE_ADRESSE", adresse}, {"ZARN_COMPTE_BOUCLE_S", "3600,3600"}};
}

struct ZarnCompte : ZarnLance {
  explicit ZarnCompte(const FauxNuage& nuage) : ZarnCompte(nuage.adresse()) {}
  explicit ZarnCompte(const std::string& adresse) : ZarnLance(variables_compte(adresse)) {}
  // Over a data directory that outlives it (a device started again).
  ZarnCompte(const std::string& adresse, std::filesystem::path donnees)
      : ZarnLance(std::move(donnees), variables_compte(adresse)) {}

  // The author's browser: the sign-in page of the service, then the return without the session.
  void connecter(FauxNuage& nuage) const { connecter_nuage(*this, nuage); }
  // The account key's twelve words.
  std::string phrase() const {
    const auto cle = envoyer("GET", "/api/compte/cle");
    EXPECT_EQ(cle.statut, 200) << cle.corps;
    return json::lire(cle.corps).value_or(json::Json::object()).value("phrase", std::string());
  }
  // Signed in with the other device's key, as the author does on a second device.
  void rejoindre(FauxNuage& nuage, const ZarnCompte& premier) const {
    connecter(nuage);
    EXPECT_EQ(json_de("POST", "/api/compte/cle", json::ecrire(json::Json{{"phrase", premier.phrase()}}))["erreur"],
              nullptr);
  }
  json::Json synchroniser() const { return json_de("POST", "/api/compte/synchroniser"); }
  std::int64_t premier_manga() const { return json_de("GET", "/api/mangas")[0]["id"].get<std::int64_t>(); }
};

}  // namespace zarn::test

#pragma once
// Zarn started headless against the stand-in Google (every Google address at it, a client id, the
// background loop kept away), with the browser's sign-in through the simulated return.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/parametres_lien.hpp"
#include "kit_test/zarn_lance.hpp"
#include "types/json.hpp"

namespace zarn::test {

// Every Google address at the stand-in, a client id, the background loop kept away.
inline VariablesZarn variables_google(const FauxGoogle& faux) {
  return {{"ZARN_GOOGLE_CLIENT_ID", "client-essai"},
          {"ZARN_GOOGLE_COMPTES_ADRESSE", faux.adresse()},
          {"ZARN_GOOGLE_JETON_ADRESSE", faux.adresse()},
          {"ZARN_GOOGLE_API_ADRESSE", faux.adresse()},
          // The loop never runs within a test: every run here is the route's.
          {"ZARN_GOOGLE_BOUCLE_S", "3600,3600"}};
}

struct ZarnGoogle : ZarnLance {
  // `autres`: more variables (the cloud account's, for a device that uses both).
  explicit ZarnGoogle(const FauxGoogle& faux, std::map<std::string, std::string> autres = {})
      : ZarnLance([&] {
          autres.merge(variables_google(faux));
          return std::move(autres);
        }()) {}

  // The author's browser: Google's page (which the stand-in stands for by knowing the code), then
  // the return to the program, without the session; signed in to the account `sub`.
  void connecter(FauxGoogle& faux, const std::string& code, const std::string& sub = "sub-1") const {
    connecter_service("/api/google/connexion", [&](std::string_view lien) -> std::optional<std::string> {
      const std::string l(lien);
      if (!l.starts_with(faux.adresse() + "/o/oauth2/v2/auth?")) {
        ADD_FAILURE() << l;
        return std::nullopt;
      }
      auto p = parametres_lien(l);
      faux.ajouter_code({code, p["code_challenge"], sub, "auteur@exemple.fr"});
      return "/api/google/retour?code=" + code + "&state=" + p["state"];
    });
  }
  std::string phrase() const {
    auto r = envoyer("GET", "/api/google/cle");
    if (r.statut != 200) return {};
    EXPECT_EQ(*r.entete("cache-control"), "no-store");
    return json::lire(r.corps).value()["phrase"];
  }
};

}  // namespace zarn::test

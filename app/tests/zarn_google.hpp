#pragma once
// Zarn started headless against the stand-in Google (every Google address at it, a client id, the
// background loop kept away), with the browser's sign-in through the simulated return.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/parametres_lien.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

namespace zarn::test {

struct ZarnGoogle {
  RepertoireTemporaire donnees;
  std::optional<Processus> processus;
  AdresseDepart adresse;

  // `autres`: more variables (the cloud account's, for a device that uses both).
  explicit ZarnGoogle(const FauxGoogle& faux, std::map<std::string, std::string> autres = {})
      : adresse(lancer_zarn(processus, donnees.chemin(), [&] {
          autres.insert({{"ZARN_GOOGLE_CLIENT_ID", "client-essai"},
                         {"ZARN_GOOGLE_COMPTES_ADRESSE", faux.adresse()},
                         {"ZARN_GOOGLE_JETON_ADRESSE", faux.adresse()},
                         {"ZARN_GOOGLE_API_ADRESSE", faux.adresse()},
                         // The loop never runs within a test: every run here is the route's.
                         {"ZARN_GOOGLE_BOUCLE_S", "3600,3600"}});
          return std::move(autres);
        }())) {}
  ~ZarnGoogle() {
    if (processus) {
      processus->signaler(SIGTERM);
      processus->attendre_fin();
    }
  }

  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {}, bool session = true) const {
    return envoyer_zarn(adresse, std::move(methode), std::move(cible), std::move(corps), session);
  }
  json::Json json_de(std::string methode, std::string cible, std::string corps = {}) const {
    auto r = envoyer(std::move(methode), cible, std::move(corps));
    EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
    return json::lire(r.corps).value_or(json::Json());
  }
  // The author's browser: Google's page (which the stand-in stands for by knowing the code), then
  // the return to the program, without the session.
  void connecter(FauxGoogle& faux, const std::string& code) const {
    auto s = json_de("POST", "/api/google/connexion");
    ASSERT_EQ(s["connexion_en_attente"], true);
    const std::string lien = s["lien_connexion"];
    ASSERT_TRUE(lien.starts_with(faux.adresse() + "/o/oauth2/v2/auth?")) << lien;
    faux.ajouter_code({code, parametres_lien(lien)["code_challenge"], "sub-1", "auteur@exemple.fr"});
    auto page = envoyer("GET", "/api/google/retour?code=" + code + "&state=" + parametres_lien(lien)["state"], {},
                        /*session=*/false);
    ASSERT_EQ(page.statut, 200);
    ASSERT_NE(page.corps.find("Connecté"), std::string::npos) << page.corps;
  }
  std::string phrase() const {
    auto r = envoyer("GET", "/api/google/cle");
    if (r.statut != 200) return {};
    EXPECT_EQ(*r.entete("cache-control"), "no-store");
    return json::lire(r.corps).value()["phrase"];
  }
  std::int64_t creer_manga(const std::string& titre) const {
    return json_de("POST", "/api/mangas", json::ecrire(json::Json(titre)))["id"].get<std::int64_t>();
  }
  // The projects' titles, sorted.
  std::vector<std::string> titres() const {
    std::vector<std::string> t;
    for (const auto& m : json_de("GET", "/api/mangas")) t.push_back(m["titre"]);
    std::sort(t.begin(), t.end());
    return t;
  }
};

}  // namespace zarn::test

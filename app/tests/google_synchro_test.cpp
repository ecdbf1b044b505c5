// Google sync and project copies against the real program and the stand-in Google: two data
// directories signed in to one account exchange a change, a copy is listed and restored as
// "(copie)", and a second run asked during a run answers "deja_en_cours".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/parametres_lien.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

struct ZarnGoogle {
  RepertoireTemporaire donnees;
  std::optional<Processus> processus;
  AdresseDepart adresse;

  // The loop never runs within a test: every run here is the route's.
  explicit ZarnGoogle(const FauxGoogle& google)
      : adresse(lancer_zarn(processus, donnees.chemin(),
                            {{"ZARN_GOOGLE_COMPTES_ADRESSE", google.adresse()},
                             {"ZARN_GOOGLE_JETON_ADRESSE", google.adresse()},
                             {"ZARN_GOOGLE_API_ADRESSE", google.adresse()},
                             {"ZARN_GOOGLE_CLIENT_ID", "client-essai"},
                             {"ZARN_GOOGLE_BOUCLE_S", "3600,3600"}})) {}
  ~ZarnGoogle() {
    if (processus) {
      processus->signaler(SIGTERM);
      processus->attendre_fin();
    }
  }

  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {}, bool session = true) const {
    return envoyer_zarn(adresse, std::move(methode), std::move(cible), std::move(corps), session);
  }
  Json json_de(std::string methode, std::string cible, std::string corps = {}) const {
    auto r = envoyer(std::move(methode), cible, std::move(corps));
    EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
    return json::lire(r.corps).value_or(Json());
  }
  // The author's browser: Google's page gives a code for the link's challenge, then the return
  // without the session.
  void connecter(FauxGoogle& google, const std::string& code) const {
    auto s = json_de("POST", "/api/google/connexion");
    ASSERT_EQ(s["connexion_en_attente"], true);
    const std::string lien = s["lien_connexion"];
    google.ajouter_code(CodeGoogle{code, parametres_lien(lien)["code_challenge"]});
    auto page = envoyer(
        "GET", "/api/google/retour?code=" + encoder_url(code) + "&state=" + encoder_url(parametres_lien(lien)["state"]),
        {}, false);
    ASSERT_EQ(page.statut, 200);
    ASSERT_EQ(json_de("GET", "/api/google")["connecte"], true);
  }
  std::int64_t creer_manga(const std::string& titre) const {
    return json_de("POST", "/api/mangas", json::ecrire(Json(titre)))["id"].get<std::int64_t>();
  }
  std::vector<std::string> titres() const {
    std::vector<std::string> t;
    for (const auto& m : json_de("GET", "/api/mangas")) t.push_back(m["titre"]);
    std::sort(t.begin(), t.end());
    return t;
  }
};

TEST(GoogleBoutEnBout, DeuxDossiersEtUneCopieRestauree) {
  FauxGoogle google;
  ZarnGoogle a(google), b(google);
  a.connecter(google, "code-a");
  a.creer_manga("Kaze");
  auto s = a.json_de("POST", "/api/google/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["statut"], "a_jour");
  const std::string phrase = json::lire(a.envoyer("GET", "/api/google/cle").corps).value()["phrase"];

  // The second device signs in to the same account and is given the key.
  b.connecter(google, "code-b");
  s = b.json_de("POST", "/api/google/synchroniser");
  EXPECT_EQ(s["erreur"], "cle_absente");
  b.json_de("POST", "/api/google/cle", json::ecrire(Json{{"phrase", phrase}}));
  s = b.json_de("POST", "/api/google/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.titres(), std::vector<std::string>{"Kaze"});
  b.creer_manga("Uta");
  b.json_de("POST", "/api/google/synchroniser");
  // The stand-in keeps one refresh token per account: the last sign-in's. The first device signs in
  // again, as it would after its token was refused.
  a.connecter(google, "code-a2");
  EXPECT_EQ(a.json_de("POST", "/api/google/synchroniser")["erreur"], nullptr);
  EXPECT_EQ(a.titres(), (std::vector<std::string>{"Kaze", "Uta"}));
  ASSERT_EQ(a.json_de("GET", "/api/google")["appareils"].size(), 2u);

  // Both projects have a copy; restoring one that is here makes a second project.
  auto copies = a.json_de("GET", "/api/google/copies");
  ASSERT_EQ(copies.size(), 2u);
  std::string projet_kaze;
  for (const auto& c : copies) {
    EXPECT_EQ(c["ici"], true);
    if (c["titre"] == "Kaze") projet_kaze = c["projet"];
  }
  ASSERT_EQ(projet_kaze.size(), 32u);
  auto r = a.json_de("POST", "/api/google/copies/recuperer", json::ecrire(Json{{"projet", projet_kaze}}));
  EXPECT_EQ(r["titre"], "Kaze (copie)");
  EXPECT_TRUE(r["manga_id"].is_number_integer());
  EXPECT_EQ(a.titres(), (std::vector<std::string>{"Kaze", "Kaze (copie)", "Uta"}));

  auto refus = a.envoyer("POST", "/api/google/copies/recuperer", json::ecrire(Json{{"projet", "KAZE"}}));
  EXPECT_EQ(refus.statut, 422);
  EXPECT_EQ(refus.corps, R"({"code":"projet_invalide","message":""})");
  refus = a.envoyer("POST", "/api/google/copies/recuperer", json::ecrire(Json{{"projet", std::string(32, '0')}}));
  EXPECT_EQ(refus.statut, 422);
  EXPECT_EQ(refus.corps, R"({"code":"introuvable","message":""})");
}

TEST(GoogleBoutEnBout, UnDeuxiemeRunPendantUnRun) {
  FauxGoogle google;
  ZarnGoogle z(google);
  z.connecter(google, "code-z");
  ASSERT_EQ(z.json_de("POST", "/api/google/synchroniser")["erreur"], nullptr);
  // The stand-in holds the next run's first listing, then refuses it.
  google.injecter(
      PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 503, .delai = std::chrono::seconds(3)});
  const auto avant = google.requetes().size();
  auto premier = std::async(std::launch::async, [&] { return z.json_de("POST", "/api/google/synchroniser"); });
  ASSERT_TRUE(google.attendre_requetes(avant + 1));
  const auto s = z.json_de("POST", "/api/google/synchroniser");
  EXPECT_EQ(s["erreur"], "deja_en_cours");
  EXPECT_EQ(s["statut"], "en_cours");
  // The held run ends on its own failure, which replaces the code.
  EXPECT_EQ(premier.get()["erreur"], "serveur");
}

}  // namespace

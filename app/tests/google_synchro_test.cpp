// Google sync and project copies against the real program and the stand-in Google: two data
// directories signed in to one account exchange a change, a copy is listed and restored as
// "(copie)", and a second run asked during a run answers "deja_en_cours".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <future>
#include <optional>
#include <string>

#include "app/tests/zarn_google.hpp"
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
  // The stand-in holds the next run's first request until the second run was refused, then
  // refuses the run's listing.
  google.injecter(PanneGoogle{.methode = "GET", .chemin = "/drive/v3/files", .statut = 503});
  google.retenir();
  const auto avant = google.requetes().size();
  auto premier = std::async(std::launch::async, [&] { return z.json_de("POST", "/api/google/synchroniser"); });
  // Let go however the test ends, before the run is awaited.
  struct Liberation {
    FauxGoogle& google;
    ~Liberation() { google.liberer(); }
  } liberation{google};
  ASSERT_TRUE(google.attendre_requetes(avant + 1));
  const auto s = z.json_de("POST", "/api/google/synchroniser");
  google.liberer();
  EXPECT_EQ(s["erreur"], "deja_en_cours");
  EXPECT_EQ(s["statut"], "en_cours");
  // The held run ends on its own failure, which replaces the code.
  EXPECT_EQ(premier.get()["erreur"], "serveur");
}

}  // namespace

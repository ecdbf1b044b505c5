// The Google connection against the real program and the stand-in Google: the browser sign-in
// through the simulated return, the account key entered on an empty Drive folder (its witness
// written), a second device adopting that key and refusing another, sign-out while Google cannot
// be reached, and erasing the online data.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/zarn_google.hpp"
#include "kit_test/client_http.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/parametres_lien.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

const std::string PHRASE =
    "monument dépenser féroce entasser comédie ferveur optique sonnette codifier discuter dioxyde nerveux";
// Another valid key, as the QR text of 16 zero bytes.
const std::string AUTRE = "zarn-cle:1:AAAAAAAAAAAAAAAAAAAAAA";

TEST(GoogleBoutEnBout, ConnexionCleDeuxAppareilsDeconnexionEffacement) {
  FauxGoogle faux;
  ZarnGoogle a(faux), b(faux);
  auto s = a.json_de("GET", "/api/google");
  EXPECT_EQ(s["configure"], true);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["accueil"], true);
  EXPECT_EQ(a.envoyer("GET", "/api/google/cle").statut, 404);
  // The return needs no session, the other routes do.
  EXPECT_EQ(a.envoyer("GET", "/api/google", {}, false).statut, 401);

  a.connecter(faux, "code-a");
  s = a.json_de("GET", "/api/google");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "auteur@exemple.fr");
  EXPECT_EQ(s["accueil"], false);

  // The first device's key on an empty folder: checked, its witness written.
  s = a.json_de("POST", "/api/google/cle", json::ecrire(Json{{"phrase", PHRASE}}));
  EXPECT_EQ(s["erreur"], nullptr);
  const std::string cle_a = a.phrase();
  EXPECT_FALSE(cle_a.empty());
  ASSERT_EQ(faux.fichiers().size(), 1u);
  EXPECT_EQ(faux.fichiers()[0].nom, "zarn-temoin");
  EXPECT_EQ(faux.fichiers()[0].contenu.find("monument"), std::string::npos);

  // The second device: another valid phrase is refused and not stored; the account's is adopted.
  b.connecter(faux, "code-b");
  s = b.json_de("POST", "/api/google/cle", json::ecrire(Json{{"phrase", AUTRE}}));
  EXPECT_EQ(s["erreur"], "cle_differente");
  EXPECT_EQ(b.envoyer("GET", "/api/google/cle").statut, 404);
  s = b.json_de("POST", "/api/google/cle", json::ecrire(Json{{"phrase", cle_a}}));
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.phrase(), cle_a);
  EXPECT_EQ(faux.fichiers().size(), 1u);

  // Sign-out while Google cannot be reached: done locally all the same, the key kept.
  faux.injecter({.methode = "POST", .chemin = "/revoke", .fermer = true});
  s = b.json_de("POST", "/api/google/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_EQ(b.phrase(), cle_a);

  // Erasing online (signed in again: the stand-in honours only the newest grant): Drive emptied but
  // for the mark that tells the other devices (one packet: a piece and its marker), the device
  // signed out, its key kept.
  a.connecter(faux, "code-a2");
  s = a.json_de("POST", "/api/google/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connecte"], false);
  std::vector<std::string> restes;
  for (const auto& f : faux.fichiers()) restes.push_back(f.nom);
  std::ranges::sort(restes);
  EXPECT_EQ(restes, (std::vector<std::string>{"zarn-c", "zarn-m"}));
  EXPECT_EQ(a.phrase(), cle_a);
}

}  // namespace

// The power routes through the real server: the transport's plain-text refusals before any
// database work, the read route and the creation's own answer.
#include <string>

#include <gtest/gtest.h>

#include "serveur/http/tests/test_commun.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"

namespace zarn::test {
namespace {

// Runs requests through a test server whose router shares the fixture's database, so SQL on the
// fixture sees what the server wrote. It first reads an empty manga and an unknown one, then sends
// malformed requests that must leave the systems as they were. Last, it creates a system and uses
// the returned id to add a rubrique to it.
TEST(RoutesPouvoir, ParLeServeurHttp) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  b.sql("INSERT INTO manga (id, titre) VALUES (5, 'Vierge')");
  EtatServeur etat;
  etat.base = b.base;
  ServeurEssai s(routeur_api(etat));
  const EntetesTest json_type{{"Content-Type", "application/json"}};

  auto vierge = s.envoyer(s.requete("GET", "/api/mangas/5/pouvoir"));
  ASSERT_EQ(vierge.statut, 200);
  const auto etat_vierge = corps_json(vierge);
  EXPECT_TRUE(etat_vierge["systemes"].empty());
  EXPECT_TRUE(etat_vierge["interactions"].empty());
  // With no row stored, the vision is still a full record with a version, so a screen has one to
  // name in its first save.
  EXPECT_EQ(etat_vierge["vision"], lire_json(R"({"relation":"pas_encore","role":"","theme":"","ton":"","fini":false,)"
                                             R"("version":"5abefc44aa8801e4a93063113add8acb"})"));
  auto absent = s.envoyer(s.requete("GET", "/api/mangas/77/pouvoir"));
  EXPECT_EQ(absent.statut, 404);
  EXPECT_EQ(corps_json(absent)["message"], "Cet élément n'existe pas ou plus.");

  struct Cas {
    std::string methode, cible, corps;
    EntetesTest entetes;
    int statut;
  };
  // One request per way of failing: a path id that is not a number, a wrong content type, JSON cut
  // short or followed by more text, a role of 2,097,153 bytes, a repeated key, and an operation
  // without its op.
  const Cas refus[] = {
      {"GET", "/api/mangas/abc/pouvoir", "", {}, 400},
      {"POST", "/api/mangas/1/pouvoir/vision", "{}", {{"Content-Type", "text/plain"}}, 415},
      {"POST", "/api/mangas/1/pouvoir/vision", "{", json_type, 400},
      {"POST", "/api/mangas/1/pouvoir/vision", "{} x", json_type, 400},
      {"POST", "/api/mangas/1/pouvoir/vision", "{\"role\":\"" + std::string(2'097'153, 'r') + "\"}", json_type, 413},
      {"POST", "/api/mangas/1/pouvoir/systemes/1", R"({"id":1,"nom":"A","nom":"B"})", json_type, 422},
      {"POST", "/api/mangas/1/pouvoir/libre", R"({"id":5})", json_type, 422},
  };
  const auto avant = b.ligne("SELECT group_concat(donnees) FROM pouvoir_systeme");
  for (const auto& c : refus) {
    auto r = s.envoyer(s.requete(c.methode, c.cible, c.corps, c.entetes));
    // The body is cut to 40 characters in the message so that a failure does not print two
    // megabytes.
    EXPECT_EQ(r.statut, c.statut) << c.cible << " " << c.corps.substr(0, 40);
    // These refusals are not JSON, unlike the 404 above, whose message is read from a JSON body.
    EXPECT_EQ(r.entete("content-type")->find("application/json"), std::string::npos) << c.cible;
  }
  EXPECT_EQ(b.ligne("SELECT group_concat(donnees) FROM pouvoir_systeme"), avant);

  // Creation answers the new system alone; the others answer the whole state.
  auto cree =
      s.envoyer(s.requete("POST", "/api/mangas/5/pouvoir/systemes", R"({"nom":" Feu ","nature":"Magie"})", json_type));
  ASSERT_EQ(cree.statut, 200) << cree.corps;
  const auto systeme = corps_json(cree);
  EXPECT_EQ(systeme["nom"], "Feu");
  // "Magie" with a capital is not a known nature and becomes "autre"; the name is only trimmed.
  EXPECT_EQ(systeme["nature"], "autre");
  EXPECT_EQ(systeme["couleur"], 0);
  auto libre = s.envoyer(s.requete("POST", "/api/mangas/5/pouvoir/libre",
                                   R"({"op":"creer_rubrique","systeme_id":)" +
                                       std::to_string(systeme["id"].get<std::int64_t>()) + R"(,"nom":"Braises"})",
                                   json_type));
  ASSERT_EQ(libre.statut, 200) << libre.corps;
  EXPECT_EQ(corps_json(libre)["rubriques"][0]["nom"], "Braises");
  // Manga 5 had no system before these two calls, so the six fields come from them without being
  // asked for.
  EXPECT_EQ(corps_json(libre)["champs"].size(), 6u);
  // The array form is accepted here too. Its shape is right, so a rubrique that manga 5 does not
  // have gives 404, not 422.
  auto autre = s.envoyer(s.requete("POST", "/api/mangas/5/pouvoir/libre", R"(["retirer_rubrique",121])", json_type));
  EXPECT_EQ(autre.statut, 404);
}

}  // namespace
}  // namespace zarn::test

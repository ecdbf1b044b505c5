// The campaign routes through the real server on a real database.
#include <gtest/gtest.h>

#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;
using test::ServeurScenes;
using test::type_reponse;

// One story told over HTTP, where each request builds on the rows left by the previous ones. Each
// write answers with the whole new state, so the effects are read from its own reply.
TEST(CampagneHttp, EtatReponseMarqueBut) {
  ServeurScenes e;
  const auto m = std::to_string(e.b.manga("M"));
  const std::string base = "/api/mangas/" + m + "/campagne";

  auto etat = e.get(base + "?jour=2024-05-01");
  EXPECT_EQ(etat.statut, 200);
  EXPECT_EQ(type_reponse(etat), "application/json");
  EXPECT_EQ(lire_json(etat.corps)["prochaine"], "premisse.phrase");
  // An unknown parameter is ignored and %2D is decoded to a hyphen, so the reply is the same to
  // the byte.
  EXPECT_EQ(e.get(base + "?autre=1&jour=2024%2D05%2D01").corps, etat.corps);

  auto r1 =
      e.post(base + "/reponse", R"({"mission":"premisse.unique","question":0,"texte":" Un ","jour":"2024-05-01"})");
  EXPECT_EQ(r1.statut, 200) << r1.corps;
  // The text comes back trimmed, and the unanswered question keeps its empty place.
  EXPECT_EQ(lire_json(r1.corps)["mondes"][0]["missions"][1]["reponses"], json::Json::parse(R"(["Un",""])"));
  auto r2 =
      e.post(base + "/reponse", R"({"mission":"premisse.unique","question":1,"texte":"Deux","jour":"2024-05-01"})");
  auto j2 = lire_json(r2.corps);
  EXPECT_EQ(j2["mondes"][0]["missions"][1]["etat"], "faite");
  // The second answer completes the mission, which marks it on the day sent and so counts it for
  // that day.
  EXPECT_EQ(j2["jour"]["missions"], 1);

  auto marque = e.post(base + "/marque", R"({"mission":"premisse.phrase","etat":"passee","jour":"2024-05-01"})");
  EXPECT_EQ(lire_json(marque.corps)["mondes"][0]["missions"][0]["etat"], "passee");
  // The first mission is skipped and the second done, so the third is next.
  EXPECT_EQ(lire_json(marque.corps)["prochaine"], "premisse.conflit");

  // Here the day travels in the query and the body holds only the goal. One mission was completed
  // that day and the skipped one does not count, so a goal of 1 is met exactly and starts a streak
  // of 1.
  auto but = e.post(base + "/but?jour=2024-05-01", R"({"but":{"genre":"missions","valeur":1}})");
  EXPECT_EQ(but.statut, 200);
  auto jb = lire_json(but.corps)["jour"];
  EXPECT_EQ(jb["but"], json::Json::parse(R"({"genre":"missions","valeur":1})"));
  EXPECT_EQ(jb["atteint"], true);
  EXPECT_EQ(jb["serie"], 1);
  // Compared as text, since parsing would hide the order of the keys.
  EXPECT_TRUE(but.corps.ends_with(
      R"("jour":{"but":{"genre":"missions","valeur":1},"mots":0,"missions":1,"atteint":true,"serie":1,"repos_pris":false}})"));
}

// Fixes which status each kind of refusal gets: 400 for a query that cannot be read, 422 for a
// body that cannot be read or a value that is refused, 404 for a manga or mission that does not
// exist.
TEST(CampagneHttp, Refus) {
  ServeurScenes e;
  const auto m = std::to_string(e.b.manga("M"));
  const std::string base = "/api/mangas/" + m + "/campagne";
  // A missing or repeated jour fails while the query is read, but "demain" is a readable text and
  // is refused later as a day, hence 400 and then 422. A goal of 4294967296 is one past the 32-bit
  // range, so it fails while the body is read and is never brought down to the maximum.
  const std::vector<test::CasRefus> cas{
      {"jour manquant", "GET", base, "", 400, "Failed to deserialize query string: missing field `jour`"},
      {"jour répété", "GET", base + "?jour=2024-05-01&jour=2024-05-02", "", 400, "Failed to deserialize query string"},
      {"jour illisible", "GET", base + "?jour=demain", "", 422, "Le jour doit s'écrire AAAA-MM-JJ."},
      {"manga absent avant le jour", "GET", "/api/mangas/99/campagne?jour=demain", "", 404,
       "Cet élément n'existe pas ou plus."},
      {"question négative", "POST", base + "/reponse",
       R"({"mission":"premisse.phrase","question":-1,"texte":"","jour":"2024-05-01"})", 422,
       "Failed to deserialize the JSON body"},
      {"mission comptée", "POST", base + "/reponse",
       R"({"mission":"reseau.heros","question":1,"texte":"a","jour":"2024-05-01"})", 422,
       "Cette mission n'a pas de questions."},
      {"état inconnu", "POST", base + "/marque", R"({"mission":"premisse.phrase","etat":"fait","jour":"2024-05-01"})",
       422, "Failed to deserialize the JSON body"},
      {"mission inconnue", "POST", base + "/marque", R"({"mission":"premisse","etat":"faite","jour":"2024-05-01"})",
       404, "Cet élément n'existe pas ou plus."},
      {"but sans jour", "POST", base + "/but", R"({"but":{"genre":"mots","valeur":5}})", 400,
       "Failed to deserialize query string: missing field `jour`"},
      {"genre capitalisé", "POST", base + "/but?jour=2024-05-01", R"({"but":{"genre":"Mots","valeur":5}})", 422,
       "Failed to deserialize the JSON body"},
      {"valeur au-delà de 32 bits", "POST", base + "/but?jour=2024-05-01",
       R"({"but":{"genre":"mots","valeur":4294967296}})", 422, "Failed to deserialize the JSON body"},
      {"valeur négative", "POST", base + "/but?jour=2024-05-01", R"({"but":{"genre":"mots","valeur":-1}})", 422,
       "Failed to deserialize the JSON body"},
      {"but au jour illisible", "POST", base + "/but?jour=x", R"({"but":{"genre":"mots","valeur":5}})", 422,
       "Le jour doit s'écrire AAAA-MM-JJ."},
      {"but d'un manga absent", "POST", "/api/mangas/99/campagne/but?jour=2024-05-01",
       R"({"but":{"genre":"mots","valeur":5}})", 404, "Cet élément n'existe pas ou plus."},
  };
  test::verifier_refus(e, cas);
  // Adds up the rows of the three tables, so 0 means that none of the refused requests stored
  // anything.
  EXPECT_EQ(e.b.entier("SELECT (SELECT count(*) FROM campagne_reponse) + (SELECT count(*) FROM campagne_mission) + "
                       "(SELECT count(*) FROM campagne_reglage)"),
            0);
}

}  // namespace
}  // namespace zarn

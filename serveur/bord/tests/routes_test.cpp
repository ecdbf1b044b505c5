// The summary and dashboard routes through the real server: the replies, the missing project and
// the refused path.
#include <gtest/gtest.h>

#include "serveur/bord/tests/bord_outils.hpp"

using namespace zarn;
using test::ServeurIdees;

// Builds one project over HTTP, then reads it back through both routes. The session is opened
// before the idea is posted because the idea's path carries the session's id.
TEST(BordHttp, ReponsesEtRefus) {
  ServeurIdees e;
  const auto m = std::to_string(e.b.manga("Le Sabre"));
  const auto s = e.post("/api/mangas/" + m + "/seance");
  ASSERT_EQ(s.statut, 200) << s.corps;
  const auto seance = std::to_string(test::corps_json(s)["seance"]["id"].get<std::int64_t>());
  ASSERT_EQ(e.post("/api/mangas/" + m + "/seance/" + seance + "/idees", R"({"texte":"Un sabre qui parle."})").statut,
            200);

  const auto apercu = e.get("/api/mangas/" + m);
  EXPECT_EQ(apercu.statut, 200);
  EXPECT_EQ(test::type_contenu(apercu), "application/json");
  const auto a = test::corps_json(apercu);
  EXPECT_EQ(a["seance"]["idees"][0]["texte"], "Un sabre qui parle.");
  // The idea just posted has not been put anywhere yet, so it is the one left to sort.
  EXPECT_EQ(a["a_ranger"], 1);

  const auto bord = e.get("/api/mangas/" + m + "/bord");
  EXPECT_EQ(bord.statut, 200);
  EXPECT_EQ(test::type_contenu(bord), "application/json");
  const auto t = test::corps_json(bord);
  // One idea in the open notebook is enough for the recap to come before the other next steps.
  EXPECT_EQ(t["prochaine"]["cible"], "recap");
  EXPECT_EQ(t["chiffres"]["idees"], 1);

  // Both routes must refuse alike: a well-formed id without a project, then an id that is no
  // number.
  for (const std::string suite : {"", "/bord"}) {
    SCOPED_TRACE(suite);
    test::attendre_erreur(e.get("/api/mangas/404" + suite), 404, "introuvable", "Cet élément n'existe pas ou plus.");
    test::attendre_refus_texte(e.get("/api/mangas/abc" + suite), 400);
  }
}

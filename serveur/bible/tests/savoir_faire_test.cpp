// The know-how route: the eighteen documents in table order, each description taken from its
// own document, the same answer with no project at all.
#include "serveur/bible/savoir_faire.hpp"

#include <gtest/gtest.h>

#include "serveur/bible/tests/bible_outils.hpp"
#include "serveur/communs/skills.hpp"
#include "types/casse.hpp"

using namespace zarn;

TEST(SavoirFaireHttp, DixHuitDocuments) {
  test::ServeurBible e;
  const auto r = e.get("/api/savoir-faire");
  ASSERT_EQ(r.statut, 200);
  EXPECT_EQ(test::type_contenu(r), "application/json");
  EXPECT_TRUE(r.corps.starts_with(R"([{"nom":"respect-de-l-auteur","description":")")) << r.corps.substr(0, 80);
  const auto j = test::corps_json(r);
  ASSERT_EQ(j.size(), 18u);
  EXPECT_EQ(j[1]["nom"], "pedagogie-debutant");
  const auto table = table_skills();
  for (std::size_t i = 0; i < j.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& s = j[i];
    EXPECT_EQ(s["nom"], table[i].nom);
    EXPECT_EQ(s["quand"], table[i].resume);
    const auto contenu = s["contenu"].get<std::string>();
    EXPECT_TRUE(contenu.starts_with("---\nname: " + s["nom"].get<std::string>() + "\ndescription: "));
    const auto debut = contenu.find("\ndescription:") + 13;
    const auto ligne = contenu.substr(debut, contenu.find('\n', debut) - debut);
    EXPECT_EQ(s["description"], std::string(retirer_blancs_unicode(ligne)));
    EXPECT_FALSE(s["description"].get<std::string>().empty());
  }
  // Nothing of it depends on a project or the database.
  e.b.sql("DELETE FROM manga");
  EXPECT_EQ(e.get("/api/savoir-faire").corps, r.corps);
}

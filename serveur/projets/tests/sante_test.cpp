#include "serveur/projets/sante.hpp"

#include <gtest/gtest.h>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"

using namespace zarn;

namespace {

EtatServeur etat_avec_agent(DiscussionPartagee agent) {
  EtatServeur e;
  e.agent = std::move(agent);
  return e;
}

struct CasSante {
  const char* nom;
  DiscussionPartagee agent;
  std::string corps;
};

TEST(Sante, ReponseSelonAgent) {
  const std::vector<CasSante> cas{
      {"sans agent", nullptr, R"({"agent_disponible":false,"dictee_disponible":false,"ok":true})"},
      {"agent injoignable", std::make_shared<test::DiscussionScriptee>(false),
       R"({"agent_disponible":false,"dictee_disponible":false,"ok":true})"},
      {"agent joignable", std::make_shared<test::DiscussionScriptee>(true),
       R"({"agent_disponible":true,"dictee_disponible":false,"ok":true})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    test::ServeurEssai s(routeur_api(etat_avec_agent(c.agent)));
    auto r = s.envoyer(s.requete("GET", "/api/sante"));
    EXPECT_EQ(r.statut, 200);
    ASSERT_NE(r.entete("content-type"), nullptr);
    EXPECT_EQ(*r.entete("content-type"), "application/json");
    EXPECT_EQ(r.corps, c.corps);
  }
}

TEST(Sante, HeadSansCorps) {
  test::ServeurEssai s(routeur_api(EtatServeur{}));
  auto get = s.envoyer(s.requete("GET", "/api/sante"));
  auto head = s.envoyer(s.requete("HEAD", "/api/sante"));
  EXPECT_EQ(head.statut, 200);
  EXPECT_EQ(head.corps, "");
  ASSERT_NE(head.entete("content-length"), nullptr);
  EXPECT_EQ(*head.entete("content-length"), std::to_string(get.corps.size()));
  EXPECT_EQ(*head.entete("content-type"), "application/json");
}

}  // namespace

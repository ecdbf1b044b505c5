// Readings of parsed orders settled against the project, and the tools behind the action runner:
// a removal proposed on the element it names, then carried out on that element alone.
#include <gtest/gtest.h>

#include "serveur/agent/actions.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/commandes/analyse.hpp"
#include "serveur/commandes/outils_agent.hpp"
#include "serveur/commandes/resolution.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"

namespace zarn::test {
namespace {

// Parses a sentence, then settles its possible readings against the fixture's project, so a test
// can add a row and see the same sentence read differently.
class Resolution : public ::testing::Test, public BaseCommandes {
 protected:
  // A sentence the parser does not recognise throws with its text, which keeps a parsing failure
  // apart from a wrong resolution.
  commandes::LecturesResolues resoudre(std::string_view message) const {
    auto actions = commandes::lire_ordres(message);
    if (!actions) throw std::runtime_error("non lu : " + std::string(message));
    return ok([&](Connexion& c) { return commandes::resoudre_lectures(c, *actions, m, {}); });
  }
  static std::string ecrit(const std::vector<json::Json>& actions) { return json::ecrire(json::Json(actions)); }
};

TEST_F(Resolution, ParentExpliciteExistantOuNomEntier) {
  // An explicit parent is taken without looking at the project.
  EXPECT_EQ(ecrit(resoudre("crée un pouvoir Souffle pour Rin").actions),
            R"([{"nom":"Souffle","outil":"pouvoir_creer","porteur":"Rin"}])");
  EXPECT_EQ(ecrit(resoudre("crée un arc Le tournoi dans la partie 2").actions),
            R"([{"nom":"Le tournoi","outil":"creer_arc","partie":"partie 2"}])");
  // A branch named Eau does not exist: the whole name.
  EXPECT_EQ(ecrit(resoudre("crée une branche Glace dans Eau").actions),
            R"([{"nom":"Glace dans Eau","outil":"pouvoir_creer_branche"}])");
  // The branch is stored as "Éau" and the order says "Eau": the match ignores the accent, and the
  // resulting action keeps the author's spelling. Now that the parent exists, "dans Eau" is split
  // off the name.
  const auto systeme = inserer("INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (?1, 'Ki')", {n(m)});
  inserer("INSERT INTO pouvoir_rubrique (systeme_id, rang, nom) VALUES (?1, 0, 'Éau')", {n(systeme)});
  EXPECT_EQ(ecrit(resoudre("crée une branche Glace dans Eau").actions),
            R"([{"dans":"Eau","nom":"Glace","outil":"pouvoir_creer_branche"}])");
}

// "à" may belong to the title or introduce a parent, so it raises a question only when an arc of
// that name exists. "dans" is clearer and needs none.
TEST_F(Resolution, UneQuestionQuandAPeutCacherUnArc) {
  auto sans = resoudre("crée un chapitre Retour à la maison");
  EXPECT_EQ(ecrit(sans.actions), R"([{"nom":"Retour à la maison","outil":"creer_chapitre"}])");
  EXPECT_FALSE(sans.question);
  arc(m, 3, p2, "La maison");
  // The whole name stays the default action even while the question is open; the split reading is
  // carried only by the second choice. Its label keeps the article, "la maison", while its action
  // names the arc "maison".
  auto doute = resoudre("crée un chapitre Retour à la maison");
  EXPECT_EQ(ecrit(doute.actions), R"([{"nom":"Retour à la maison","outil":"creer_chapitre"}])");
  ASSERT_TRUE(doute.question);
  EXPECT_EQ(doute.question->texte, "« Retour à la maison » : le nom entier, ou « Retour » dans « la maison » ?");
  ASSERT_EQ(doute.question->choix.size(), 2u);
  EXPECT_EQ(doute.question->choix[0].libelle, "Nom « Retour à la maison »");
  EXPECT_EQ(doute.question->choix[1].libelle, "Nom « Retour », dans « la maison »");
  EXPECT_EQ(ecrit(doute.question->choix[1].actions), R"([{"arc":"maison","nom":"Retour","outil":"creer_chapitre"}])");
  // With "dans" the existing arc is simply taken.
  auto dans = resoudre("crée un chapitre Retour dans la maison");
  EXPECT_EQ(ecrit(dans.actions), R"([{"arc":"maison","nom":"Retour","outil":"creer_chapitre"}])");
  EXPECT_FALSE(dans.question);
  // An arc found only by a guess does not count.
  EXPECT_EQ(ecrit(resoudre("crée un chapitre Retour à la maisonnette").actions),
            R"([{"nom":"Retour à la maisonnette","outil":"creer_chapitre"}])");
}

TEST_F(Resolution, SeulLePremierEstResoluEtLeDonRenomme) {
  // No branch is called "nuit", so the name goes back to its full form. The second action must
  // follow: left at "Boule de feu", it would give Rin a power that the first action does not
  // create under that name.
  auto r = resoudre("crée un pouvoir Boule de feu dans la nuit et donne-le à Rin");
  EXPECT_EQ(ecrit(r.actions),
            R"([{"nom":"Boule de feu dans la nuit","outil":"pouvoir_creer"},)"
            R"({"outil":"pouvoir_donner","personnage":"Rin","pouvoir":"Boule de feu dans la nuit"}])");
  // Only the first order is checked against the project. "Un dans Deux" becomes a whole name
  // again, while "Trois" keeps "Quatre" as its part, unchecked.
  auto deux = resoudre("crée un arc Un dans Deux et crée un arc Trois dans Quatre");
  EXPECT_EQ(ecrit(deux.actions),
            R"([{"nom":"Un dans Deux","outil":"creer_arc"},{"nom":"Trois","outil":"creer_arc","partie":"Quatre"}])");
}

// Runs actions through the agent's real runner with the real tools, so that proposals, decisions
// and recorded states are tested together.
class OutilsDuCoureur : public ::testing::Test, public BaseCommandes {
 protected:
  commandes::OutilsCommandes outils;
  // The context holds a plain pointer to the fixture's tools, so it must not outlive the fixture.
  // With confirme false, a removal is recorded as a proposal instead of being carried out.
  agent::ContexteActions contexte(bool confirme = false) const {
    agent::ContexteActions ctx;
    ctx.confirme = confirme;
    ctx.outils = &outils;
    return ctx;
  }
  agent::LotActions lancer(std::vector<json::Json> actions, bool confirme = false) const {
    return ok([&](Connexion& c) { return agent::executer_actions(c, m, actions, {}, 0, contexte(confirme)); });
  }
};

// A proposal is tied to the id of the element found when it was made, not to the words used to
// name it.
TEST_F(OutilsDuCoureur, UnRetraitPorteSurLElementPropose) {
  auto lot = lancer({json::Json{{"outil", "retirer"}, {"cible", "chapitre 3"}}});
  ASSERT_EQ(lot.ids.size(), 1u);
  EXPECT_EQ(ligne("SELECT nom, ou, etat FROM agent_action"), "Chapitre 3 « Le forgeron »|chapitre|propose");
  // The chapters move before the author says yes: the removal still takes the one shown.
  sql("UPDATE chapitre SET rang = 0 WHERE id = " + std::to_string(c3));
  ok([&](Connexion& c) { return agent::trancher_proposition(c, m, lot.ids[0], true, &outils); });
  EXPECT_EQ(entier("SELECT COUNT(*) FROM chapitre WHERE id = " + std::to_string(c3)), 0);
  // The total is checked too, so that a second chapter removed along with the right one would
  // show.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM chapitre"), 6);

  // "forge" is only a partial match, so the proposal's note tells the author which character would
  // be deleted before the answer is given.
  auto suppression = lancer({json::Json{{"outil", "supprimer_personnage"}, {"cible", "forge"}}});
  EXPECT_EQ(ligne("SELECT nom, ou, note FROM agent_action ORDER BY id DESC"),
            "Forgeron|personnage|Supprimer un personnage « forge » : j'ai pris « Forgeron ».");
  // The character is replaced by another with the same name. Accepting the old proposal must then
  // be refused: searching again by name would delete the newcomer, which the last check shows is
  // still there.
  sql("DELETE FROM fiche WHERE id = " + std::to_string(forgeron));
  fiche(m, "Forgeron");
  ok([&](Connexion& c) { return agent::trancher_proposition(c, m, suppression.ids[0], true, &outils); });
  EXPECT_EQ(ligne("SELECT etat, note FROM agent_action ORDER BY id DESC"), "refuse|Cet élément n'existe plus.");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM fiche WHERE nom = 'Forgeron'"), 1);
}

// Four actions in one batch, the first and last refused: a refusal does not stop the ones after
// it.
TEST_F(OutilsDuCoureur, RefusQuestionsEtOutilsInconnus) {
  lancer({json::Json{{"outil", "renommer"}, {"cible", "chapitre 99"}, {"titre", "X"}},
          json::Json{{"outil", "creer_partie"}, {"titre", "Épilogue"}},
          json::Json{{"outil", "pouvoir_creer_systeme"}, {"nom", "Ki"}}, json::Json{{"outil", "inventer"}}},
         true);
  // Joins the state and note of each action in id order, which is the order they were run in;
  // coalesce keeps an action without a note in the list.
  const std::string etats = ligne(
      "SELECT group_concat(etat || ':' || coalesce(note, '-'), ' / ') FROM (SELECT * FROM agent_action ORDER BY id)");
  // Only the start is compared, because the last refusal ends with suggestions drawn from the
  // command catalogue. Its fixed beginning is checked separately below.
  EXPECT_TRUE(etats.starts_with("refuse:Je ne trouve pas le chapitre 99. / fait:- / fait:- / refuse:")) << etats;
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_systeme WHERE nom = 'Ki'"), 1);
  EXPECT_NE(etats.find("refuse:Je n'ai pas de commande « inventer ». Les plus proches : "), std::string::npos);
  EXPECT_EQ(entier("SELECT COUNT(*) FROM partie WHERE titre = 'Épilogue'"), 1);
}

}  // namespace
}  // namespace zarn::test

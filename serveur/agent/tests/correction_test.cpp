// The correction pass: refused rows read back, replaced only by rows the correction wrote, and no
// pass at all once the exchange is full.
#include <gtest/gtest.h>

#include "serveur/agent/correction.hpp"
#include "serveur/agent/tests/agent_outils.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::action;
using test::BaseAgent;

namespace {

// The three actions give one success, one unknown tool and one tool that refuses after it has
// already written.
TEST(CorrectionAgent, RemplaceLesRefusParCeQuiEstEcrit) {
  BaseAgent b;
  const auto premier = b.ok([&](Connexion& c) {
    return executer_actions(c, b.manga,
                            {action(R"({"outil":"creer_fiche","nom":"A"})"), action(R"({"outil":"inconnu"})"),
                             action(R"({"outil":"inserer_puis_refuser"})")},
                            {}, 0, b.contexte());
  });
  const auto refus = b.ok([&](Connexion& c) { return lire_refus(c, premier.ids); });
  ASSERT_EQ(refus.size(), 2u);
  // Refused actions get a row and an id as well, so the second refusal is the third id of the
  // batch.
  EXPECT_EQ(refus[1], (ActionRefusee{premier.ids[2], "inserer_puis_refuser", "Je refuse après coup."}));
  EXPECT_TRUE(correction_utile(premier, refus));

  const auto corrige = b.ok([&](Connexion& c) {
    // Ranks continue from the first batch: with three ids the correction starts at rank 3. Once it
    // has written its row, the refused rows 1 and 2 are gone, which leaves "0:fait,3:fait".
    return corriger_actions_refusees(c, b.manga, refus, {action(R"({"outil":"creer_fiche","nom":"B"})")},
                                     premier.ids.size(), {}, b.contexte());
  });
  ASSERT_EQ(corrige.ids.size(), 1u);
  EXPECT_EQ(b.ligne("SELECT group_concat(rang || ':' || etat) FROM (SELECT * FROM agent_action ORDER BY rang)"),
            "0:fait,3:fait");

  // A correction that writes nothing leaves the refusals and their notes.
  const auto vide =
      b.ok([&](Connexion& c) { return corriger_actions_refusees(c, b.manga, refus, {}, 3, {}, b.contexte()); });
  EXPECT_TRUE(vide.ids.empty());
}

TEST(CorrectionAgent, RienApresLePlafond) {
  BaseAgent b;
  // Forty rows fill the exchange, so even forty refusals do not justify a correction.
  std::vector<json::Json> quarante(40, action(R"({"outil":"inconnu"})"));
  const auto premier = b.ok([&](Connexion& c) { return executer_actions(c, b.manga, quarante, {}, 0, b.contexte()); });
  const auto refus = b.ok([&](Connexion& c) { return lire_refus(c, premier.ids); });
  EXPECT_EQ(refus.size(), 40u);
  EXPECT_FALSE(correction_utile(premier, refus));
  const auto corrige = b.ok([&](Connexion& c) {
    // The starting rank of 40 is already at the limit: a valid action is not run, no sheet appears
    // and the refusals keep their notes.
    return corriger_actions_refusees(c, b.manga, refus, {action(R"({"outil":"creer_fiche","nom":"B"})")}, 40, {},
                                     b.contexte());
  });
  EXPECT_TRUE(corrige.ids.empty());
  EXPECT_EQ(b.entier("SELECT count(*) FROM agent_action WHERE etat = 'refuse' AND note IS NOT NULL"), 40);
  EXPECT_EQ(b.entier("SELECT count(*) FROM fiche"), 0);

  LotActions avec_choix;
  avec_choix.ids = {1};
  // A pending question to the author rules out a correction, even when there are refusals to
  // repair.
  avec_choix.choix = {{"x", false, {}}};
  EXPECT_FALSE(correction_utile(avec_choix, refus));
  // With no refusal there is nothing to correct.
  EXPECT_FALSE(correction_utile(LotActions{{1}, {}, {}, {}}, {}));
}

}  // namespace

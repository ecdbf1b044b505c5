// Answers, marks and the daily goal on a real database.
#include "serveur/campagne/reponses.hpp"

#include <gtest/gtest.h>

#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn {
namespace {

using test::BaseScenes;

// Writes go through the campaign functions, while marque() and reponses() read the raw rows. A
// test can thus compare what is stored with the state that is returned.
struct Base : BaseScenes {
  std::int64_t m = manga("M");
  Resultat<EtatCampagne> repondre(std::string mission, std::uint64_t q, std::string texte,
                                  std::string jour = "2024-05-01", std::optional<std::int64_t> id = {}) const {
    return avec_base(base, [&](Connexion& c) {
      return repondre_mission(c, id.value_or(m), {mission, q, texte, jour});
    });
  }
  Resultat<EtatCampagne> marquer(std::string mission, EtatDeMission etat, std::string jour = "2024-05-01") const {
    return avec_base(base, [&](Connexion& c) { return marquer_mission(c, m, {mission, etat, jour}); });
  }
  // Gives the mark as "faite@2024-05-01", or an empty text when there is none. The query does not
  // filter by manga, which is enough while the fixture has just one.
  std::string marque(const std::string& mission) const {
    return ligne("SELECT etat || '@' || jour FROM campagne_mission WHERE mission = '" + mission + "'");
  }
  // The inner query sorts by question so that the rows are joined in that order, as in "0=a;1=b".
  std::string reponses(const std::string& mission) const {
    return ligne(
        "SELECT group_concat(question || '=' || texte, ';') FROM (SELECT * FROM campagne_reponse WHERE mission = '" +
        mission + "' ORDER BY question)");
  }
};

TEST(Reponses, EcritureEtEffacement) {
  Base b;
  // Two spaces, 5000 times "é", then one space. "é" takes two bytes in UTF-8 and SQLite's length()
  // counts characters, so the 4000 expected below shows a cut by characters; a cut at 4000 bytes
  // would leave about half as many.
  const std::string e5000 = [] {
    std::string s = "  ";
    for (int i = 0; i < 5000; ++i) s += "é";
    return s + " ";
  }();
  ASSERT_TRUE(b.repondre("etapes.faiblesse", 0, "  Il doute.\n"));
  EXPECT_EQ(b.reponses("etapes.faiblesse"), "0=Il doute.");
  ASSERT_TRUE(b.repondre("etapes.faiblesse", 2, e5000));
  EXPECT_EQ(b.entier("SELECT length(texte) FROM campagne_reponse WHERE question = 2"), 4000);
  ASSERT_TRUE(b.repondre("etapes.faiblesse", 0, " \t "));  // blank removes
  // Only the start is compared: with question 0 gone, the long answer to question 2 comes first.
  EXPECT_EQ(b.reponses("etapes.faiblesse").substr(0, 2), "2=");
  ASSERT_TRUE(b.repondre("etapes.faiblesse", 1, ""));  // never answered: nothing to remove
  // The mission has three questions and never had all of them answered, so no mark was set along
  // the way.
  EXPECT_EQ(b.marque("etapes.faiblesse"), "");
}

// Keys must match exactly, case and spaces included, and questions count from 0, so 3 is already
// past the end for a mission with three. The largest 64-bit value must be refused as it stands,
// not wrap round to a small index. As on reading, a missing manga comes before a bad day.
TEST(Reponses, Refus) {
  Base b;
  struct Cas {
    const char* nom;
    std::string mission;
    std::uint64_t question;
    std::string jour;
    std::optional<std::int64_t> manga;
    Erreur erreur;
  };
  const std::vector<Cas> cas{
      {"mission comptée", "reseau.heros", 1, "2024-05-01", {}, Erreur::refuse("Cette mission n'a pas de questions.")},
      {"question au-delà", "etapes.faiblesse", 3, "2024-05-01", {}, Erreur::introuvable()},
      {"question immense", "etapes.faiblesse", 18446744073709551615u, "2024-05-01", {}, Erreur::introuvable()},
      {"autre casse", "Etapes.faiblesse", 0, "2024-05-01", {}, Erreur::introuvable()},
      {"blanc autour de la clé", " etapes.faiblesse", 0, "2024-05-01", {}, Erreur::introuvable()},
      {"jour illisible", "etapes.faiblesse", 0, "2024-5", {}, Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ.")},
      {"manga absent avant le jour", "etapes.faiblesse", 0, "2024-5", 999, Erreur::introuvable()},
  };
  for (const auto& c : cas) {
    auto r = b.repondre(c.mission, c.question, "texte", c.jour, c.manga);
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error(), c.erreur) << c.nom;
  }
  // Counts the whole table, so a refusal that had already written its answer would show here.
  EXPECT_EQ(b.entier("SELECT count(*) FROM campagne_reponse"), 0);
}

// Runs sequences of marks and answers on etapes.desir, which has two questions, and checks after
// each step both the stored mark and the derived state. The two can differ, which is why both are
// listed.
TEST(Marques, CycleDeVie) {
  struct Etape {
    std::string action;  // "faite" / "passee" / "a_faire" (mark route), "q0=..." (answer)
    std::string jour;
    std::string marque;  // stored mark after the step, "" for none
    EtatDeMission etat;  // derived state after the step
  };
  const auto F = EtatDeMission::Faite, P = EtatDeMission::Passee, A = EtatDeMission::AFaire;
  // Completing a skipped mission turns its mark into faite but keeps the day of the skip,
  // 2024-05-01. With no mark yet, the last answer creates one on its own day, and later edits
  // neither move it nor remove it: after "q0=" the mission is still done through its mark. Going
  // back to a_faire deletes the mark, yet a mission with both answers stays done because of them.
  const std::vector<std::pair<const char*, std::vector<Etape>>> cas{
      {"marquée faite puis à faire",
       {{"faite", "2024-05-01", "faite@2024-05-01", F}, {"a_faire", "2024-05-02", "", A}}},
      {"passée puis complétée : le jour reste",
       {{"passee", "2024-05-01", "passee@2024-05-01", P},
        {"q0=a", "2024-05-03", "passee@2024-05-01", P},
        {"q1=b", "2024-05-04", "faite@2024-05-01", F}}},
      {"complétée par les réponses, puis réécrite, puis effacée",
       {{"q0=a", "2024-05-01", "", A},
        {"q1=b", "2024-05-02", "faite@2024-05-02", F},
        {"q0=c", "2024-05-09", "faite@2024-05-02", F},
        {"q0=", "2024-05-10", "faite@2024-05-02", F}}},
      {"marque remplacée avec son jour",
       {{"faite", "2024-05-01", "faite@2024-05-01", F}, {"passee", "2024-05-07", "passee@2024-05-07", P}}},
      {"à faire sans marque", {{"a_faire", "2024-05-01", "", A}}},
      {"à faire une mission répondue : faite par ses réponses",
       {{"q0=a", "2024-05-01", "", A},
        {"q1=b", "2024-05-01", "faite@2024-05-01", F},
        {"a_faire", "2024-05-02", "", F}}},
      {"jour avec blanc : clé sans le blanc", {{"faite", "2024-05-01 ", "faite@2024-05-01", F}}},
  };
  for (const auto& [nom, etapes] : cas) {
    SCOPED_TRACE(nom);
    Base b;
    for (const auto& e : etapes) {
      Resultat<EtatCampagne> r;
      // "q1=b" gives question 1 and text "b"; "q0=" gives an empty text, which erases the answer.
      // Any other action is the key of a state.
      if (e.action.starts_with("q"))
        r = b.repondre("etapes.desir", e.action[1] - '0', e.action.substr(3), e.jour);
      else
        r = b.marquer("etapes.desir", *valeur_de_cle<EtatDeMission>(e.action), e.jour);
      ASSERT_TRUE(r) << e.action << " " << debug_erreur(r.error());
      EXPECT_EQ(b.marque("etapes.desir"), e.marque) << e.action;
      // etapes.desir is the second mission of the second world, so these indexes depend on the
      // order of the catalogue.
      EXPECT_EQ(r->mondes[1].missions[1].etat, e.etat) << e.action;
    }
  }
}

// A counted mission can be marked done by hand with its count still at zero. The refused call at
// the end must leave the first mark and its day as they were.
TEST(Marques, MissionCompteeEtRefus) {
  Base b;
  auto r = b.marquer("intrigue.scenes", EtatDeMission::Faite);
  ASSERT_TRUE(r);
  EXPECT_EQ(b.marque("intrigue.scenes"), "faite@2024-05-01");
  EXPECT_EQ(b.marquer("inconnue", EtatDeMission::Faite).error(), Erreur::introuvable());
  EXPECT_EQ(b.marquer("intrigue.scenes", EtatDeMission::Passee, "mai").error(),
            Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ."));
  EXPECT_EQ(b.marque("intrigue.scenes"), "faite@2024-05-01");
}

// The answer that completes a mission writes two rows, the answer and the mark. Either both stay
// or neither does.
TEST(Reponses, LaMarqueEtLaReponseTiennentEnsemble) {
  Base b;
  ASSERT_TRUE(b.repondre("etapes.desir", 0, "a"));
  // Makes every insert of a mark fail. The first answer was stored without needing a mark; the
  // second completes the mission, so its own row must be undone with the failed mark.
  b.sql("CREATE TRIGGER panne BEFORE INSERT ON campagne_mission BEGIN SELECT RAISE(ABORT, 'panne'); END");
  auto r = b.repondre("etapes.desir", 1, "b");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(b.reponses("etapes.desir"), "0=a");
  b.sql("DROP TRIGGER panne");

  // Inside a caller's transaction it nests: the caller's rollback takes the answer away too.
  auto dedans = avec_base(b.base, [&](Connexion& c) -> Resultat<void> {
    // This transaction ends without being validated, so it rolls back when the lambda returns. The
    // check on dans_transaction() shows that the inner call did not close it.
    TransactionEcriture tx(c);
    TRY(repondre_mission(c, b.m, {"etapes.desir", 1, "b", "2024-05-01"}));
    EXPECT_TRUE(c.dans_transaction());
    return {};  // not validated
  });
  ASSERT_TRUE(dedans);
  EXPECT_EQ(b.reponses("etapes.desir"), "0=a");
  EXPECT_EQ(b.marque("etapes.desir"), "");
}

// Goals are brought into 1 to 100000 rather than refused: 0 becomes 1 and 100001 becomes 100000.
// The same manga is used throughout, so each call replaces the previous goal and the table keeps
// one row.
TEST(But, BornesEtRefus) {
  const std::pair<std::uint32_t, std::uint32_t> cas[] = {
      {0, 1}, {1, 1}, {100000, 100000}, {100001, 100000}, {4294967295u, 100000}, {750, 750}};
  Base b;
  for (const auto& [donnee, gardee] : cas) {
    auto r = avec_base(b.base, [&](Connexion& c) {
      return regler_but(c, b.m, "2024-05-01", {GenreBut::Mots, donnee});
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(r->jour.but.valeur, gardee);
    EXPECT_EQ(b.ligne("SELECT but_genre || ':' || but_valeur FROM campagne_reglage"), "mots:" + std::to_string(gardee));
  }
  ASSERT_TRUE(avec_base(b.base, [&](Connexion& c) {
    return regler_but(c, b.m, "2024-05-01", {GenreBut::Missions, 3});
  }));
  EXPECT_EQ(b.ligne("SELECT count(*) || ':' || but_genre || ':' || but_valeur FROM campagne_reglage"), "1:missions:3");

  // A bad day is refused before the goal is stored; a missing manga too.
  auto jour = avec_base(b.base, [&](Connexion& c) { return regler_but(c, b.m, "hier", {GenreBut::Mots, 9}); });
  EXPECT_EQ(jour.error(), Erreur::refuse("Le jour doit s'écrire AAAA-MM-JJ."));
  auto absent = avec_base(b.base, [&](Connexion& c) { return regler_but(c, 999, "2024-05-01", {GenreBut::Mots, 9}); });
  EXPECT_EQ(absent.error(), Erreur::introuvable());
  // Still 3 missions: neither refused goal of 9 words has replaced the stored one.
  EXPECT_EQ(b.ligne("SELECT count(*) || ':' || but_genre || ':' || but_valeur FROM campagne_reglage"), "1:missions:3");
}

TEST(CoeurCampagne, CasesEtBornes) {
  // Each key leads to a mission and a question counted from 0, so besoin_psy is the second
  // question of etapes.faiblesse. Other keys, a different case or an empty key give nothing.
  EXPECT_EQ(case_campagne_du_coeur("desir"), (CaseCampagne{"etapes.desir", 0}));
  EXPECT_EQ(case_campagne_du_coeur("faiblesse"), (CaseCampagne{"etapes.faiblesse", 0}));
  EXPECT_EQ(case_campagne_du_coeur("besoin_psy"), (CaseCampagne{"etapes.faiblesse", 1}));
  EXPECT_EQ(case_campagne_du_coeur("changement"), (CaseCampagne{"premisse.changement", 0}));
  for (const char* autre : {"besoin_moral", "blessure", "Desir", ""})
    EXPECT_EQ(case_campagne_du_coeur(autre), std::nullopt);
  // U+3000 is a wide space outside ASCII; it is trimmed like the others, while the space between
  // the letters stays.
  EXPECT_EQ(borner_texte_4000("  \u3000a b\n"), "a b");
  // Shows that trimming comes before the cut: cutting first would keep the leading space and 3999
  // letters, and trimming would then leave 3999.
  EXPECT_EQ(borner_texte_4000(" " + std::string(4001, 'x') + " ").size(), 4000u);
}

}  // namespace
}  // namespace zarn

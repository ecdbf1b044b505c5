// The work session on a real database: opening and resuming, the guard, and the two ways into
// the notebook.
#include "serveur/idees/seance.hpp"

#include <gtest/gtest.h>

#include "serveur/idees/tests/idees_outils.hpp"

using namespace zarn;
using test::BaseIdees;

namespace {

// The guard gives this one answer, code and message, for each kind of mismatch, so a caller cannot
// tell a closed session from a missing one.
const Erreur PAS_OUVERTE = Erreur::refuse(CODE_SEANCE_PAS_OUVERTE, "Cette séance n'est pas ouverte pour ce manga.");

struct Seances : BaseIdees {
  std::int64_t m = manga("Essai");
  std::int64_t autre = manga("Autre");
};

TEST(Seance, OuvrirPuisReprendre) {
  Seances b;
  auto premiere = BaseIdees::valeur(b.faire([&](Connexion& c) { return ouvrir_seance(c, b.m); }));
  EXPECT_EQ(premiere.seance.manga_id, b.m);
  EXPECT_EQ(premiere.seance.etat, EtatSeance::Ouverte);
  // The day is the local date and not the UTC one, which can differ from it around midnight.
  EXPECT_EQ(premiere.seance.jour, b.ligne("SELECT date('now', 'localtime')"));
  EXPECT_TRUE(premiere.idees.empty());

  const auto idee = b.note(b.m, premiere.seance.id, "Un phare.");
  // A session left open on an earlier day is resumed with its day.
  b.sql("UPDATE seance SET jour = '2020-01-01'");
  auto reprise = BaseIdees::valeur(b.faire([&](Connexion& c) { return ouvrir_seance(c, b.m); }));
  EXPECT_EQ(reprise.seance.id, premiere.seance.id);
  EXPECT_EQ(reprise.seance.jour, "2020-01-01");
  ASSERT_EQ(reprise.idees.size(), 1u);
  EXPECT_EQ(reprise.idees[0].id, idee);
  // Resuming inserts nothing: the table still holds the single session of the first opening.
  EXPECT_EQ(b.entier("SELECT count(*) FROM seance"), 1);

  // Each manga its own session.
  EXPECT_NE(b.seance(b.autre), premiere.seance.id);
  // Opening is where a missing manga is reported as not found; the guard below answers "not open"
  // for the same id.
  EXPECT_EQ(b.faire([&](Connexion& c) { return ouvrir_seance(c, 999); }).error(), Erreur::introuvable());
}

// Three ideas must stay out, each for its own reason: one already put away, one in the notebook
// state but tied to no session, and one from the other manga's session. The two left come back in
// the order they were noted.
TEST(Seance, LeCarnetNeMontreQueSesIdeesEnCarnet) {
  Seances b;
  const auto s = b.seance(b.m);
  const auto a = b.note(b.m, s, "a");
  const auto rangee = b.note(b.m, s, "rangée");
  b.sql("UPDATE idee SET statut = 'reserve' WHERE id = " + std::to_string(rangee));
  b.idee(b.m, "carnet sans séance", "carnet");
  b.note(b.autre, b.seance(b.autre), "ailleurs");
  const auto c = b.note(b.m, s, "c");
  auto carnet = BaseIdees::valeur(b.faire([&](Connexion& cx) { return ouvrir_seance(cx, b.m); })).idees;
  ASSERT_EQ(carnet.size(), 2u);
  EXPECT_EQ(carnet[0].id, a);
  EXPECT_EQ(carnet[1].id, c);
}

TEST(Seance, Garde) {
  Seances b;
  const auto s = b.seance(b.m);
  const auto s_autre = b.seance(b.autre);
  EXPECT_EQ(BaseIdees::valeur(b.faire([&](Connexion& c) { return exiger_seance_ouverte(c, b.m, s); })).id, s);
  // In turn: the other manga's session, this session asked through the other manga, a missing
  // manga, and a missing session.
  const std::pair<std::int64_t, std::int64_t> refusees[] = {{b.m, s_autre}, {b.autre, s}, {999, s}, {b.m, 999}};
  for (auto [manga, seance] : refusees) {
    auto r = b.faire([&](Connexion& c) { return exiger_seance_ouverte(c, manga, seance); });
    EXPECT_EQ(r.error(), PAS_OUVERTE) << manga << " " << seance;
  }
  // The pair accepted at the top of the test is now refused, so the guard looks at the state as
  // well as at the owner.
  b.sql("UPDATE seance SET etat = 'fermee' WHERE id = " + std::to_string(s));
  EXPECT_EQ(b.faire([&](Connexion& c) { return exiger_seance_ouverte(c, b.m, s); }).error(), PAS_OUVERTE);
}

TEST(Seance, IdeeEtPiste) {
  Seances b;
  const auto s = b.seance(b.m);
  // The blanks and the newline around the text are stored as typed.
  auto idee = BaseIdees::valeur(b.faire([&](Connexion& c) { return ajouter_idee_carnet(c, b.m, s, "  Un phare.\n"); }));
  EXPECT_EQ(idee.texte, "  Un phare.\n");
  EXPECT_EQ(idee.origine, Origine::Auteur);
  EXPECT_EQ(idee.statut, StatutIdee::Carnet);
  EXPECT_EQ(idee.seance_id, s);
  EXPECT_EQ(idee.fiche_id, std::nullopt);
  EXPECT_FALSE(idee.cree_le.empty());
  auto piste = BaseIdees::valeur(b.faire([&](Connexion& c) { return garder_piste(c, b.m, s, "Une tempête"); }));
  EXPECT_EQ(piste.origine, Origine::Agent);
  EXPECT_EQ(piste.statut, StatutIdee::Carnet);
  // A lead comes from the agent, yet it is marked as validated by the author from the moment it is
  // kept.
  EXPECT_EQ(b.ligne("SELECT valide_par_auteur FROM idee WHERE id = " + std::to_string(piste.id)), "1");
  auto carnet = BaseIdees::valeur(b.faire([&](Connexion& c) { return ouvrir_seance(c, b.m); })).idees;
  ASSERT_EQ(carnet.size(), 2u);
  EXPECT_EQ(carnet[1].id, piste.id);
}

// The blank test comes before the guard; a refused note stores nothing.
TEST(Seance, RefusDesNotes) {
  Seances b;
  const auto s = b.seance(b.m);
  const auto s_autre = b.seance(b.autre);
  // The first row includes U+3000, the ideographic space, so blanks are judged by Unicode and not
  // by ASCII alone. The second row is wrong on both counts, and the message about the empty text
  // shows which check comes first.
  const struct {
    std::int64_t manga, seance;
    const char* texte;
    Erreur idee, piste;
  } cas[] = {
      {b.m, s, " \n\t\u3000", Erreur::refuse("L'idée est vide."), Erreur::refuse("La piste est vide.")},
      {999, 999, "", Erreur::refuse("L'idée est vide."), Erreur::refuse("La piste est vide.")},
      {b.m, s_autre, "x", PAS_OUVERTE, PAS_OUVERTE},
      {999, s, "x", PAS_OUVERTE, PAS_OUVERTE},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(b.faire([&](Connexion& cx) { return ajouter_idee_carnet(cx, c.manga, c.seance, c.texte); }).error(),
              c.idee);
    EXPECT_EQ(b.faire([&](Connexion& cx) { return garder_piste(cx, c.manga, c.seance, c.texte); }).error(), c.piste);
  }
  // Covers both functions over the four rows: eight refusals and not one row written.
  EXPECT_EQ(b.entier("SELECT count(*) FROM idee"), 0);
}

}  // namespace

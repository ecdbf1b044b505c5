/*
 * Checks the lines that section_systemes_pouvoir writes from a power state, together with the
 * helpers that shorten a line, sort headings and look up a system text. Each test fills just the
 * parts of the state it needs and compares whole lines, often by position, so wording, spacing and
 * order are all fixed here. The limits on list lengths, text widths, block size and total budget
 * are tried on or just past their edges. Lengths are counted in characters, not bytes.
 */
#include "types/pouvoir/prompt.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "types/utf8.hpp"

namespace zarn {
namespace {

// Everything but the id and name stays at its default, so the descriptive texts of such a system
// are written as not yet decided.
Systeme systeme(std::int64_t id, std::string nom) {
  Systeme s;
  s.id = id;
  s.nom = std::move(nom);
  return s;
}

// The large default budget keeps the overall cut out of tests that are about something else.
std::vector<std::string> section(const EtatPouvoir& e, std::size_t budget = 100000) {
  return section_systemes_pouvoir(e, budget);
}

// Looks for a whole line, not a part of one, so trailing spaces in the expected text count.
bool contient(const std::vector<std::string>& lignes, const std::string& ligne) {
  return std::find(lignes.begin(), lignes.end(), ligne) != lignes.end();
}

TEST(SectionPouvoir, SansSystemeNiVision) {
  EtatPouvoir e;
  // A role made of blanks counts as unwritten, and interactions or warnings alone do not open a
  // section: with no system and no vision the result is empty.
  e.vision.role = " \n";
  e.interactions = {{1, 1, 2, NatureInteraction::Contre, ""}};
  e.alertes = {alerte::InteractionsContraires{"a", "b"}};
  EXPECT_TRUE(section(e).empty());
  // One written vision text is enough for the heading and the relation line. The theme comes out
  // trimmed.
  e.vision.theme = "  le deuil ";
  e.interactions.clear();
  e.alertes.clear();
  EXPECT_EQ(section(e), (std::vector<std::string>{"## Les systèmes de pouvoir (mode Système de pouvoir)",
                                                  "Magie et pouvoir : pas encore décidé.", "Thème : le deuil"}));
}

TEST(SectionPouvoir, UnSystemeEtSesElements) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  e.personnages = {{31, "Rin", ""}};
  // Twenty-five techniques go past the cap of twenty: T19 must be there and T20 must not.
  for (int i = 0; i < 25; ++i) {
    Technique t;
    t.id = 100 + i;
    t.systeme_id = 1;
    t.nom = std::string("T").append(std::to_string(i));
    e.techniques.push_back(t);
  }
  // Cut to 100 characters with the ellipsis included: 99 letters and the mark. The cost of T1
  // below has a width of 60 in the same way, and the blank cost of T0 leaves no cost part at all.
  e.techniques[0].effet = std::string(150, 'e');
  e.techniques[0].cout = "  ";
  e.techniques[1].cout = std::string(70, 'c');
  for (int i = 0; i < 30; ++i)
    e.regles.push_back({200 + i, 1, std::string("R").append(std::to_string(i)), SorteRegle::Exception});
  Utilisateur rin{.id = 1, .systeme_id = 1, .fiche_id = 31, .palier = 3};
  // The highest tier is the maximum of the start and the rises: from 3, 2 and 5 it gives 5,
  // whatever the order.
  rin.montees = {{std::nullopt, 2, ""}, {std::nullopt, 5, ""}};
  // Sheet 99 belongs to no character, so the name is "?"; with no rises the highest tier equals
  // the starting one.
  Utilisateur disparu{.id = 2, .systeme_id = 1, .fiche_id = 99, .palier = 0};
  e.utilisateurs = {rin, disparu};
  const auto lignes = section(e);
  // The fixed positions below would read past the end of a shorter list.
  ASSERT_GE(lignes.size(), 12u);
  EXPECT_EQ(lignes[2], "### Ki (autre, mélange (un cœur clair, un halo de mystère))");
  for (std::size_t i = 3; i < 12; ++i) EXPECT_TRUE(lignes[i].ends_with(" : (pas encore décidé)")) << lignes[i];
  EXPECT_EQ(lignes[12], "- technique « T0 » (palier 0) : " + std::string(99, 'e') + "…");
  // The effect is empty but its place is kept, which leaves two spaces before the semicolon.
  EXPECT_EQ(lignes[13], "- technique « T1 » (palier 0) :  ; coût : " + std::string(59, 'c') + "…");
  EXPECT_TRUE(contient(lignes, "- technique « T19 » (palier 0) : "));
  EXPECT_FALSE(contient(lignes, "- technique « T20 » (palier 0) : "));
  // The last of thirty rules is still listed, so the cap on techniques does not hold for rules.
  EXPECT_TRUE(contient(lignes, "- règle (exception) : R29"));
  EXPECT_TRUE(contient(lignes, "- utilisateur : Rin (palier 3 au début, 5 au plus haut)"));
  EXPECT_TRUE(contient(lignes, "- utilisateur : ? (palier 0 au début, 0 au plus haut)"));
}

TEST(SectionPouvoir, DixPointsAVerifierAuPlus) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  for (int i = 0; i < 12; ++i) e.alertes.push_back(alerte::SansCout{1, std::string("S").append(std::to_string(i))});
  const auto lignes = section(e);
  const auto tete =
      std::find(lignes.begin(), lignes.end(), "Points à vérifier (à signaler doucement, jamais à imposer) :");
  ASSERT_NE(tete, lignes.end());
  // The heading and ten warnings, S0 to S9, make eleven lines up to the very end of the section;
  // two of the twelve are dropped.
  EXPECT_EQ(lignes.end() - tete, 11);
  EXPECT_EQ(lignes.back(), "- « S9 » ne coûte rien à personne");
}

TEST(SectionPouvoir, BudgetCoupeLaSuite) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  // Not even the heading fits in 10, yet the notice is still written, so its own length is not
  // held against the budget.
  EXPECT_EQ(section(e, 10), std::vector<std::string>{"(… la suite est coupée)"});
  // The heading (52 characters) and the relation line (37), each with its line feed, fit in 91.
  const auto deux = section(e, 52 + 1 + 37 + 1);
  // An exact fit of 91 is accepted. With 90, below, the relation line is dropped whole instead of
  // being cut inside. Both lines hold accented letters, so counting bytes would break these
  // figures.
  ASSERT_EQ(deux.size(), 3u);
  EXPECT_EQ(deux[2], "(… la suite est coupée)");
  EXPECT_EQ(section(e, 52 + 1 + 37), (std::vector<std::string>{deux[0], "(… la suite est coupée)"}));
}

TEST(SectionPouvoir, ArbreLibre) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  e.personnages = {{31, "Rin", ""}};
  // The names are given out of order; the rank, 0 for "Famille" and 1 for "Type", decides which
  // depth each one labels.
  e.niveaux = {{1, 1, 1, "Type"}, {2, 1, 0, "Famille"}};
  // "B" is listed before its parent "A", so the tree must follow parent ids and not the input
  // order. "C" lies a level deeper than the two names reach and takes the last one, "Type".
  // "Orpheline" points to a parent that does not exist and is not written.
  e.rubriques = {{.id = 12, .systeme_id = 1, .parent_id = 11, .nom = "B", .rang = 0},
                 {.id = 11, .systeme_id = 1, .nom = "A", .regle = " commune ", .rang = 1},
                 {.id = 13, .systeme_id = 1, .parent_id = 12, .nom = "C", .rang = 0},
                 {.id = 14, .systeme_id = 1, .parent_id = 99, .nom = "Orpheline", .rang = 0},
                 {.id = 15, .systeme_id = 1, .nom = "Z", .rang = 0}};
  FichePouvoir f{.id = 1, .systeme_id = 1, .rubrique_id = 13, .nom = "Souffle", .porteurs = {31, 77}};
  // The list field is split into lines, trimmed, freed of blanks and joined with commas. The
  // effect is cut to 160 characters, here without an ellipsis.
  f.valeurs = {{"capacites", "vole\n \r\n nage "}, {"effet", std::string(200, 'x')}, {"faiblesse", " eau "}};
  // Filed under the orphan heading, this sheet disappears with it, while "Libre", which has no
  // heading at all, is written after the tree.
  FichePouvoir perdue{.id = 2, .systeme_id = 1, .rubrique_id = 14, .nom = "Perdue"};
  FichePouvoir libre{.id = 3, .systeme_id = 1, .nom = "Libre"};
  e.fiches = {f, perdue, libre};
  e.champs = {{1, 1, "capacites", "Capacités", GenreChamp::Liste, 0, {}}};
  const auto lignes = section(e);
  // Needed before stepping back eight places from the end, which is undefined on a shorter vector.
  ASSERT_GE(lignes.size(), 8u);
  const std::vector<std::string> bloc(lignes.end() - 8, lignes.end());
  EXPECT_EQ(bloc, (std::vector<std::string>{
                      "Rubriques de « Ki », du haut vers le bas : Famille › Type",
                      "- Famille « Z »",
                      "- Famille « A » — règle commune : commune",
                      "  - Type « B »",
                      "    - Type « C »",
                      "      • pouvoir « Souffle » — appartient à : Rin, ? ; capacités : vole, nage ; fait : " +
                          std::string(160, 'x') + " ; faiblesse : eau",
                      "• pouvoir « Libre » — pouvoir libre (à personne)",
                      "Champs des fiches : Capacités (capacites, liste)",
                  }));
}

TEST(SectionPouvoir, BlocLibreCoupeA1800Caracteres) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  // Thirty sheets of about 90 characters each: the block passes 1800 characters inside a line.
  std::string accents;
  // Each "é" is one character but two bytes, so a limit counted in bytes would cut at another
  // place and fail the total.
  for (int i = 0; i < 40; ++i) accents += "é";
  for (int i = 0; i < 30; ++i)
    e.fiches.push_back({.id = i, .systeme_id = 1, .nom = std::string("P").append(std::to_string(i)) + accents});
  const auto lignes = section(e);
  std::size_t caracteres = 0;
  bool vu = false;
  for (const auto& l : lignes) {
    if (l.starts_with("• pouvoir")) {
      vu = true;
      // The added one stands for the line feed after each line. The last line has none, so one is
      // taken off in the final comparison, and the 1800 include the ellipsis.
      caracteres += utf8::decoder(l).size() + 1;
    }
  }
  ASSERT_TRUE(vu);
  EXPECT_TRUE(lignes.back().ends_with("…")) << lignes.back();
  EXPECT_EQ(caracteres - 1, 1800u);
}

TEST(SectionPouvoir, ProfondeurBorneeA33) {
  EtatPouvoir e;
  e.systemes = {systeme(1, "Ki")};
  e.niveaux = {{1, 1, 0, "N"}};
  for (int i = 0; i < 36; ++i) {
    Rubrique r{.id = i + 1, .systeme_id = 1, .nom = std::string("R").append(std::to_string(i))};
    // Ids start at 1, so i is the id of the heading made just before; the headings form one chain,
    // R0 to R35.
    if (i > 0) r.parent_id = i;
    e.rubriques.push_back(r);
  }
  // The 36 heading lines come to about 1680 characters, 1254 of them indentation. That stays under
  // the 1800 of the previous test, so the last line must not end in an ellipsis; a longer chain
  // would.
  const auto lignes = section(e, 1000000);
  // Two spaces per depth: 64 for R32 and 66 for R33. From there the indentation stops growing, but
  // deeper headings are still written.
  EXPECT_TRUE(contient(lignes, std::string(64, ' ') + "- N « R32 »"));
  EXPECT_TRUE(contient(lignes, std::string(66, ' ') + "- N « R33 »"));
  EXPECT_TRUE(contient(lignes, std::string(66, ' ') + "- N « R35 »"));
  EXPECT_FALSE(lignes.back().ends_with("…"));
}

TEST(LigneCourte, CoupeEtPoints) {
  struct Cas {
    std::string texte;
    std::size_t n;
    std::string attendu;
  };
  // The first row is kept whole although it is longer than n, and its line feed becomes a space.
  // Elsewhere n includes the ellipsis: 41 letters at 40 give 39 and the mark. In the fourth row
  // the cut leaves two spaces at the end, which are removed before the mark. In the last one the
  // leading no-break space is trimmed and "é" counts as one.
  const Cas cas[] = {
      {"  court\ntexte  ", 5, "court texte"},  // 11 bytes: kept whole
      {std::string(40, 'a'), 40, std::string(40, 'a')},
      {std::string(41, 'a'), 40, std::string(39, 'a') + "…"},
      {std::string(30, 'a') + "   " + std::string(10, 'b'), 33, std::string(30, 'a') + "…"},
      {"\u00a0é" + std::string(40, 'e'), 10, "é" + std::string(8, 'e') + "…"},
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_courte(c.texte, c.n), c.attendu) << c.texte;
}

TEST(RubriquesEtNiveaux, TriesParRangPuisId) {
  // Ranks 2 and 2 tie, so id 3 goes before id 5; the negative rank puts id 7 first, and id 9
  // belongs to another system.
  const std::vector<Rubrique> rubriques{{.id = 5, .systeme_id = 1, .rang = 2},
                                        {.id = 3, .systeme_id = 1, .rang = 2},
                                        {.id = 9, .systeme_id = 2, .rang = 0},
                                        {.id = 7, .systeme_id = 1, .rang = -1}};
  const std::vector<NiveauRubrique> niveaux{{1, 1, 2, "b"}, {2, 1, 0, "a"}, {3, 1, 2, "c"}, {4, 2, 0, "x"}};
  const auto [r, n] = rubriques_et_niveaux(1, rubriques, niveaux);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->id, 7);
  EXPECT_EQ(r[1]->id, 3);
  EXPECT_EQ(r[2]->id, 5);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0]->nom, "a");
  EXPECT_EQ(n[1]->nom, "b");
  EXPECT_EQ(n[2]->nom, "c");
  // A known text that is empty gives an empty string, while a key that is not one of these texts,
  // such as "nom", gives nullopt.
  EXPECT_EQ(texte_champ_systeme(systeme(1, "x"), "progression"), std::string_view(""));
  EXPECT_EQ(texte_champ_systeme(systeme(1, "x"), "nom"), std::nullopt);
}

}  // namespace
}  // namespace zarn

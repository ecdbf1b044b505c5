/*
 * Tests the text that contexte_ecran composes from a project and a Regard within a budget counted
 * in characters. Each test adds rows by SQL to the project that BaseMemoire provides, or starts
 * from an empty base, then searches the returned text for headings, lines and their order. Some
 * tests settle what each section says; the others settle how the budget is shared, where some
 * ceilings apply to a section alone and others to the running total from the start of the text.
 */
#include "serveur/memoire/contexte_ecran.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serveur/memoire/tests/memoire_outils.hpp"
#include "types/utf8.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

// Every section has something to say: ideas in Rin's and Kai's sheets, a link, facts, a
// guided-path answer, a summary, a cursor, a power system and a lore sheet.
constexpr const char* PROJET_COMPLET = R"sql(
INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES
  (1, 1, 'Rin cache une lame sous sa cape', 'auteur', 'brouillon', 1),
  (2, 1, 'Kai jure de venger son père', 'auteur', 'canon', 2),
  (3, 1, 'Le pont de pierre s''effondre', 'auteur', 'brouillon', NULL);
INSERT INTO histoire_reponse (manga_id, idee_id, etape) VALUES (1, 2, 'heros.desir');
INSERT INTO relation (manga_id, de, vers, nature, ton) VALUES (1, 1, 2, 'frères d''armes', 'allie');
INSERT INTO resume (manga_id, arc_id, texte) VALUES (1, 1, 'La fuite vers le nord');
INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES (1, 'monde', 'Le ciel est vert', 'auteur', 'canon');
INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 2);
INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (1, 'Souffle');
INSERT INTO lore_fiche (manga_id, genre, nom, resume) VALUES (1, 'region', 'Le Nord', 'Terres gelées');
)sql";

// Goes through b.valeur, for calls expected to succeed; the unknown project is tested through
// b.lire, which leaves the error to look at.
std::string contexte(const BaseMemoire& b, const Regard& regard, std::size_t budget, std::int64_t manga = 1) {
  return b.valeur([&](Connexion& c) { return contexte_ecran(c, manga, regard, budget); });
}

std::size_t caracteres(std::string_view s) { return utf8::nombre_caracteres(s); }

// The lines of the text (each ended by a newline).
std::vector<std::string> lignes(std::string_view texte) {
  // Relies on the final newline: after the last line, fin + 1 equals the size of the text, which
  // ends the loop.
  std::vector<std::string> l;
  for (std::size_t debut = 0; debut < texte.size();) {
    const auto fin = texte.find('\n', debut);
    l.emplace_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return l;
}

// From the heading to the next "## " heading (or the end).
std::string section(const std::string& texte, std::string_view titre) {
  const auto debut = texte.find(titre);
  if (debut == std::string::npos) return {};
  // Stops just after the newline that precedes the next heading. An empty line before that heading
  // therefore counts in this section's length, which matters to the ceilings checked below.
  const auto fin = texte.find("\n## ", debut + titre.size());
  return texte.substr(debut, fin == std::string::npos ? std::string::npos : fin + 1 - debut);
}

}  // namespace

// Rin alone is cited, so Kai can only enter through the link between them, and Forêt only by name.
TEST(ContexteEcran, SectionsDansLOrdre) {
  BaseMemoire b;
  b.sql(PROJET_COMPLET);
  const auto texte = contexte(b, Regard{std::nullopt, {1}, "Que devient la lame de Rin ?"}, 12000);
  const std::vector<std::string> titres{
      "## Ce que l'auteur regarde en ce moment",
      "\n### Rin (personnage, 1 idée(s) rangée(s))\nSes idées, les plus récentes d'abord :\n- Rin cache une lame sous "
      "sa cape\n",
      "## Passages retrouvés dans le manga pour cette demande",
      "## La Bible : les faits établis par l'auteur",
      "## Où en est l'histoire\nChronologie : 2 partie(s), 3 arc(s), 3 chapitre(s).",
      "\n## Ses liens\n- Rin → Kai : frères d'armes (Alliés)\n",
      "\n## Les personnages proches\n- Kai : Kai jure de venger son père\n",
      "\n## L'essentiel, dans les mots de l'auteur\n- Son désir : Kai jure de venger son père\n",
      "\n## Les arcs (3 en tout)\n- Arc un (2 chapitres) — La fuite vers le nord\n",
      "\n## Autres fiches d'univers (noms seulement) : Forêt\n",
      "## L'univers (lore de l'auteur, à respecter)",
      "## Les systèmes de pouvoir (mode Système de pouvoir)"};
  // Each entry is searched from the start of the text and must not lie before the previous one, so
  // the list above is also the expected order of the sections.
  std::size_t avant = 0;
  for (const auto& t : titres) {
    const auto p = texte.find(t);
    ASSERT_NE(p, std::string::npos) << t << "\n" << texte;
    EXPECT_GE(p, avant) << t;
    avant = p;
  }
  // Rin and Kai are shown in full: no other character's name line.
  EXPECT_EQ(texte.find("Autres personnages"), std::string::npos);
  // This sentence is reserved for a project without sheets, which the next test covers.
  EXPECT_EQ(texte.find("Fiches : aucune"), std::string::npos);
  EXPECT_TRUE(texte.ends_with('\n'));
}

TEST(ContexteEcran, RegardVideEtProjetSansFiche) {
  BaseMemoire b;
  b.sql(PROJET_COMPLET);
  const auto vide = contexte(b, Regard{}, 12000);
  // With no place, no cited sheet and no request, the sections tied to the author's gaze
  // disappear, while the rest of the project is still described.
  EXPECT_EQ(vide.find("## Ce que l'auteur regarde"), std::string::npos);
  EXPECT_EQ(vide.find("## Ses liens"), std::string::npos);
  EXPECT_EQ(vide.find("## Passages"), std::string::npos);
  // With nobody shown in full, both characters fall back to the line of names, sorted by name: Kai
  // comes before Rin although his id is higher.
  EXPECT_NE(vide.find("\n## Autres personnages (noms seulement) : Kai, Rin\n"), std::string::npos);
  // A request of spaces alone searches nothing.
  EXPECT_EQ(contexte(b, Regard{std::nullopt, {}, " \t\u00a0 "}, 12000).find("## Passages"), std::string::npos);

  // Built without the sample project, hence the insertion of project 1 here. One arc and one lore
  // entry surround the place where the missing sheets are mentioned.
  BaseMemoire sans(false);
  sans.sql(
      "INSERT INTO manga (id, titre) VALUES (1, 'Vide');"
      "INSERT INTO arc (manga_id, rang, titre) VALUES (1, 1, 'Seul arc');"
      "INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (1, 'lieu', 'Port');");
  const auto texte = sans.valeur([](Connexion& c) { return contexte_ecran(c, 1, Regard{}, 4000); });
  const auto arcs = texte.find("## Les arcs (1 en tout)");
  const auto aucune = texte.find("Fiches : aucune pour l'instant.\n");
  const auto univers = texte.find("## L'univers");
  ASSERT_NE(aucune, std::string::npos);
  EXPECT_LT(arcs, aucune);
  EXPECT_LT(aucune, univers);

  // An unknown project is an error, unlike an empty one, which still gives a text.
  EXPECT_EQ(b.lire([](Connexion& c) { return contexte_ecran(c, 42, Regard{}, 4000); }).error().genre,
            Erreur::Genre::Introuvable);
}

// Checks that at most four cited sheets are shown in full, in the order cited, and that an
// unusable id does not take one of the four places.
TEST(ContexteEcran, FichesEnVue) {
  BaseMemoire b;
  b.sql(
      "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (4, 1, 'personnage', 'Maya'), (5, 1, 'personnage', "
      "'Sora');");
  // The second id names no sheet of the project (the other manga's): the four kept are 1, 3, 4 and 5.
  const auto texte = contexte(b, Regard{std::nullopt, {1, 9, 3, 4, 5, 2}, ""}, 12000);
  std::vector<std::string> en_vue;
  // Sheets shown in full are those with a "### " heading. The name is read from byte 4 up to the
  // next space, so the sheets in this test need one-word names.
  for (const auto& l : lignes(texte))
    if (l.starts_with("### ")) en_vue.push_back(l.substr(4, l.find(' ', 4) - 4));
  EXPECT_EQ(en_vue, (std::vector<std::string>{"Rin", "Forêt", "Maya", "Sora"}));
  // The fifth cited sheet is left to the other names.
  EXPECT_NE(texte.find("Autres personnages (noms seulement) : Kai"), std::string::npos);
}

// Gives Rin far more ideas than her share can hold, and Kai a single one, to see where her list
// stops and that his still appears.
TEST(ContexteEcran, PartDesFichesEtIdeesLaissees) {
  BaseMemoire b;
  std::string sql;
  const std::string cent(98, 'x');
  // The digit before the "!" is the last one of the idea's number, which lets the test recognise
  // where the list stops.
  for (int i = 1; i <= 250; ++i)
    sql += "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, '" + cent +
           std::to_string(i % 10) + "!', 'auteur', 'brouillon', 1);";
  sql += "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, 'Kai rit', 'auteur', 'canon', 2);";
  b.sql(sql);
  const std::size_t budget = 4000;
  const auto texte = contexte(b, Regard{std::nullopt, {1, 2}, ""}, budget);
  // 55 % of 4000 shared by two sheets: Rin's ceiling is the heading's 40 characters plus 1100.
  const std::size_t titre = caracteres("## Ce que l'auteur regarde en ce moment\n");
  const std::size_t entete =
      caracteres("\n### Rin (personnage, 250 idée(s) rangée(s))\nSes idées, les plus récentes d'abord :\n");
  // The sheet's heading and the line under it take 84 characters, which leaves 1100 - 84 = 1016,
  // or nine lines of 103 with 89 characters over.
  const std::size_t montrees = (titre + 1100 - titre - entete) / 103;  // each idea line: "- " + 100 + newline
  // The count starts from 200, not from the 250 ideas that the heading announces: with nine shown,
  // the line says 191.
  const std::string compte = "(… et " + std::to_string(200 - montrees) + " idée(s) plus ancienne(s), non montrées)\n";
  // Newest first: the last idea shown is number 250 - montrees + 1.
  const std::string derniere = "- " + cent + std::to_string((250 - montrees + 1) % 10) + "!\n";
  // The nine newest ideas are numbers 250 down to 242, so the last one shown ends in "2!".
  // Searching for it joined to the count line proves that nothing stands between them.
  EXPECT_NE(texte.find(derniere + compte), std::string::npos) << texte.substr(0, 1400);
  EXPECT_EQ(montrees, 9u);
  // Kai's ceiling starts from what Rin left, and his line fits in it.
  const auto kai = texte.find("\n### Kai");
  ASSERT_NE(kai, std::string::npos);
  // The count line is added to the bound because it may come on top of Rin's ceiling.
  EXPECT_LE(caracteres(texte.substr(0, kai)), titre + 1100 + caracteres(compte));
  EXPECT_NE(
      texte.find("\n### Kai (personnage, 1 idée(s) rangée(s))\nSes idées, les plus récentes d'abord :\n- Kai rit\n"),
      std::string::npos);
}

// A sheet's summary replaces the ideas it covers; only those stored after it are still listed.
TEST(ContexteEcran, ResumeDeFiche) {
  BaseMemoire b;
  std::string sql;
  for (int i = 1; i <= 12; ++i)
    sql += "INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES (" + std::to_string(i) +
           ", 1, 'idée " + std::to_string(i) + "', 'auteur', 'brouillon', 1);";
  // The last two values say that the summary was made from 12 ideas, the highest having id 12.
  // Idea 13, added later, is thus the only one newer than it.
  sql += "INSERT INTO resume (manga_id, fiche_id, texte, idees, idee_max) VALUES (1, 1, 'Rin, en bref', 12, 12);";
  b.sql(sql);
  const std::string rin =
      "\n### Rin (personnage, 12 idée(s) rangée(s))\n"
      "Résumé (fait par toi à la demande de l'auteur, sur 12 idée(s)) : Rin, en bref\n";
  auto texte = contexte(b, Regard{std::nullopt, {1}, ""}, 12000);
  // Joining the next section's heading to the summary shows that no idea is listed: all twelve are
  // covered.
  EXPECT_NE(texte.find(rin + "## Où en est"), std::string::npos) << texte;
  b.sql(
      "INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES (13, 1, 'idée 13', 'auteur', 'canon', "
      "1)");
  texte = contexte(b, Regard{std::nullopt, {1}, ""}, 12000);
  // The two counts now differ on purpose: 13 ideas in the sheet, 12 behind the summary.
  EXPECT_NE(texte.find("\n### Rin (personnage, 13 idée(s) rangée(s))\n"
                       "Résumé (fait par toi à la demande de l'auteur, sur 12 idée(s)) : Rin, en bref\n"
                       "Idées rangées depuis ce résumé, les plus récentes d'abord :\n- idée 13\n## Où en est"),
            std::string::npos)
      << texte;
}

TEST(ContexteEcran, RetourChariotEtLignesTropLongues) {
  BaseMemoire b;
  // The C++ escapes put a real carriage return and newline into the stored fact. The three facts
  // are inserted with the long one in the middle, to show that refusing it does not stop the next.
  b.sql(
      "INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES"
      " (1, 'monde', 'Ligne un\r\nLigne deux', 'auteur', 'canon'),"
      " (1, 'monde', '" +
      std::string(200, 'y') +
      "', 'auteur', 'canon'),"
      " (1, 'regles', 'Court', 'auteur', 'canon');");
  // 12 % of 1000 leaves room for the heading cut away, the short lines, but not the long one.
  const auto texte = contexte(b, Regard{}, 1000);
  EXPECT_EQ(texte.find('\r'), std::string::npos);
  // The Bible's share is 120 characters. The long fact needs 211 and is skipped, while the two
  // short ones need 30 and 17. The newline inside the first fact survives; only the carriage
  // return is removed.
  EXPECT_NE(texte.find("- Monde : Ligne un\nLigne deux\n- Règles : Court\n"), std::string::npos) << texte;
}

// Fills every section beyond its share, then tries budgets from nothing to ample and checks the
// ceilings at each one.
TEST(ContexteEcran, JamaisAuDelaDuBudget) {
  BaseMemoire b;
  b.sql(PROJET_COMPLET);
  std::string sql;
  // Even numbers go to Rin and odd ones to Kai, 30 ideas each. The 60 facts take at least 47
  // characters apiece, 2820 in all, so they overflow the Bible's share even at the largest budget,
  // where it is 1440.
  for (int i = 0; i < 60; ++i)
    sql += "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id) VALUES (1, 'La lame " + std::to_string(i) +
           " brille dans la nuit froide', 'auteur', 'brouillon', " + std::to_string(1 + i % 2) +
           ");"
           "INSERT INTO fait (manga_id, classe, texte, origine, statut) VALUES (1, 'personnages', 'Rin a peur "
           "de la lame numéro " +
           std::to_string(i) + "', 'auteur', 'canon');";
  b.sql(sql);
  const Regard regard{Place{NiveauPlace::Chapitre, 1}, {1, 3}, "lame"};  // Kai is a close character
  // The values 40 and 41 surround the length of the first heading, newline included; 999 and 1000
  // show the rounding.
  for (std::size_t budget : {0u, 1u, 2u, 10u, 40u, 41u, 100u, 250u, 500u, 999u, 1000u, 2000u, 4000u, 6000u, 12000u}) {
    SCOPED_TRACE(budget);
    const auto texte = contexte(b, regard, budget);
    EXPECT_LE(caracteres(texte), budget);
    EXPECT_TRUE(texte.empty() || texte.ends_with('\n'));
    // This share and the Bible's limit the section by itself, wherever it starts. Integer division
    // rounds down: a budget of 999 allows 299 characters here and 119 for the Bible.
    EXPECT_LE(caracteres(section(texte, "## Passages")), budget * 30 / 100);
    EXPECT_LE(caracteres(section(texte, "## La Bible")), budget * 12 / 100);
    // Ceilings compare the running total: where a section ends against its share of B.
    const auto fin_de = [&](std::string_view titre) {
      // Measures from the start of the text to the end of the section, and gives 0 when the
      // section is absent, so a small budget that drops it passes.
      const auto s = section(texte, titre);
      return s.empty() ? 0 : caracteres(texte.substr(0, texte.find(s) + s.size()));
    };
    EXPECT_LE(fin_de("## Les personnages proches"), budget * 75 / 100);
    EXPECT_LE(fin_de("## Les arcs"), budget * 90 / 100);
    // Without this check the ceiling on close characters would also hold if the section never
    // appeared.
    if (budget == 12000u) {
      EXPECT_GT(fin_de("## Les personnages proches"), 0u);
    }
  }
  // The outline stops at its first refused line, and the empty line after it still comes.
  const auto texte = contexte(b, Regard{Place{NiveauPlace::Chapitre, 2}, {}, ""}, 1200);
  const auto plan = texte.find("## Où en est l'histoire\n");
  ASSERT_NE(plan, std::string::npos);
  // The measured part ends with the newline of the outline's last line and leaves out the empty
  // line after it. For a budget of 1200 the ceiling is 840 characters from the start of the text.
  EXPECT_LE(caracteres(texte.substr(0, texte.find("\n\n", plan) + 1)), 1200 * 70 / 100);
}

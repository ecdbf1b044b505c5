/*
 * Checks the lines situation_histoire gives to place a chapter, an arc or a part within its manga.
 * Each test fills a base, through douze_chapitres or its own SQL, then compares the whole list or
 * chosen lines. With no place given, the chapter under the cursor is described; with one, the
 * place itself. An unknown manga is an error, whereas a place that does not belong to the manga
 * gives an empty list.
 */
#include "serveur/memoire/situation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serveur/memoire/tests/memoire_outils.hpp"

using namespace zarn;
using test::BaseMemoire;

namespace {

using Lignes = std::vector<std::string>;

// Manga 1: part 1 "Exil" holds arc 1 "Départ" (chapters 1 to 6) and arc 2 "Retour" (chapters 7
// to 12), chapter n titled "Ch n"; manga 2 has one arc and chapter 20.
void douze_chapitres(const BaseMemoire& b) {
  // Rows go in parents first: manga, part, arc, then chapter. In manga 1 the chapter rangs run
  // from 1 to 12 through both arcs, so arc 2 starts at 7 and each chapter's id equals its rang.
  std::string sql =
      "INSERT INTO manga (id, titre) VALUES (1, 'Cendres'), (2, 'Autre');"
      "INSERT INTO partie (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Exil');"
      "INSERT INTO arc (id, manga_id, rang, titre, partie_id) VALUES (1, 1, 1, 'Départ', 1), (2, 1, 2, 'Retour', 1),"
      " (3, 2, 1, 'Ailleurs', NULL);"
      "INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (20, 3, 1, 'Loin');";
  for (int n = 1; n <= 12; ++n)
    sql += "INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (" + std::to_string(n) + ", " + (n <= 6 ? "1" : "2") +
           ", " + std::to_string(n) + ", 'Ch " + std::to_string(n) + "');";
  b.sql(sql);
}

Lignes situation(const BaseMemoire& b, std::optional<Place> place, std::int64_t manga = 1) {
  return b.valeur([&](Connexion& c) { return situation_histoire(c, manga, place); });
}

}  // namespace

TEST(Situation, SansChapitre) {
  BaseMemoire vide(false);
  vide.sql("INSERT INTO manga (id, titre) VALUES (1, 'Vide')");
  EXPECT_EQ(situation(vide, std::nullopt), Lignes{});
  // None of these arcs names a part, and all three are still counted.
  vide.sql(
      "INSERT INTO partie (manga_id, rang, titre) VALUES (1, 1, 'A'), (1, 2, 'B');"
      "INSERT INTO arc (manga_id, rang, titre) VALUES (1, 3, 'x'), (1, 4, 'y'), (1, 5, 'z');");
  EXPECT_EQ(situation(vide, std::nullopt), Lignes{"Chronologie : 2 partie(s), 3 arc(s), aucun chapitre encore."});
  // Goes through lire and not the situation helper because the error itself is examined here, not
  // a value.
  EXPECT_EQ(vide.lire([](Connexion& c) { return situation_histoire(c, 99, std::nullopt); }).error().genre,
            Erreur::Genre::Introuvable);
}

TEST(Situation, ChapitreCourant) {
  BaseMemoire b(false);
  douze_chapitres(b);
  b.sql(
      "INSERT INTO curseur (manga_id, chapitre_id) VALUES (1, 5);"
      "UPDATE chapitre SET resume = 'Le duel sous la pluie' WHERE id = 5;"
      "UPDATE chapitre SET resume = 'La fuite' WHERE id = 6;"
      "INSERT INTO etoile (manga_id, etape, chapitre_id) VALUES (1, 'etapes.combat', 5);");
  // Chapter 5 is reached through the cursor, hence the mention of where the author is. Two
  // neighbours are listed on each side, and chapter 7 shows that they cross into the next arc.
  // Chapter 6 has a summary and gets it after the dash; the others show their title alone.
  EXPECT_EQ(situation(b, std::nullopt),
            (Lignes{"Chronologie : 1 partie(s), 2 arc(s), 12 chapitre(s).", "Partie : Exil", "Arc : Départ",
                    "Chapitre 5 sur 12 (là où en est l'auteur) : Ch 5",
                    "Ce qui s'y passe (auteur) : Le duel sous la pluie", "Juste avant :", "- Chapitre 3 : Ch 3",
                    "- Chapitre 4 : Ch 4", "Juste après :", "- Chapitre 6 : Ch 6 — La fuite", "- Chapitre 7 : Ch 7",
                    "Étapes de structure jouées ici : etapes.combat"}));

  // The first and the last chapters, neither of them the current one.
  const auto premier = situation(b, Place{NiveauPlace::Chapitre, 1});
  // The cursor still stands on 5, so the mention of the author's position is absent. With no
  // chapter before, the heading for that side must go too.
  EXPECT_EQ(premier[3], "Chapitre 1 sur 12 : Ch 1");
  EXPECT_EQ(std::count(premier.begin(), premier.end(), "Juste avant :"), 0);
  const auto dernier = situation(b, Place{NiveauPlace::Chapitre, 12});
  EXPECT_EQ(dernier[1], "Partie : Exil");
  EXPECT_EQ(dernier[2], "Arc : Retour");
  EXPECT_EQ(dernier.back(), "- Chapitre 11 : Ch 11");
  EXPECT_EQ(std::count(dernier.begin(), dernier.end(), "Juste après :"), 0);

  // A stale place never breaks the context.
  EXPECT_EQ(situation(b, Place{NiveauPlace::Chapitre, 99}), Lignes{});
  // Chapter 20 and arc 3 exist but belong to manga 2, so for manga 1 they count as stale.
  EXPECT_EQ(situation(b, Place{NiveauPlace::Chapitre, 20}), Lignes{});
  EXPECT_EQ(situation(b, Place{NiveauPlace::Arc, 3}), Lignes{});
}

TEST(Situation, PartieEtArc) {
  BaseMemoire b(false);
  douze_chapitres(b);
  // A summary made of spaces counts as none: no summary line is expected under the arc.
  std::string sql = "UPDATE arc SET resume = '   ' WHERE id = 2;";
  for (int n = 13; n <= 15; ++n)
    sql += "INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (" + std::to_string(n) + ", 2, " + std::to_string(n) +
           ", 'Ch " + std::to_string(n) + "');";
  for (int i = 1; i <= 20; ++i)
    sql += "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (" + std::to_string(i) + ", 1, 'Idée " +
           std::to_string(i) + "', 'auteur', 'brouillon'); INSERT INTO idee_place (idee_id, arc_id) VALUES (" +
           std::to_string(i) + ", 2);";
  b.sql(sql);
  const auto arc = situation(b, Place{NiveauPlace::Arc, 2});
  Lignes attendu{"Chronologie : 1 partie(s), 2 arc(s), 15 chapitre(s).", "Partie : Exil", "Arc regardé : Retour",
                 "Ce qu'il contient :"};
  // Arc 2 now holds chapters 7 to 15, nine lines after the four fixed ones, so attendu reaches 13
  // entries, below its bound of 16.
  for (int n = 7; n <= 15 && attendu.size() < 4 + 12; ++n)
    attendu.push_back("- Chapitre " + std::to_string(n) + " : Ch " + std::to_string(n));
  attendu.push_back("Idées rangées ici par l'auteur :");
  // Of the twenty ideas, the eight with the highest ids are expected, 20 down to 13, and no line
  // tells of the rest.
  for (int i = 20; i > 12; --i) attendu.push_back("- Idée " + std::to_string(i));
  EXPECT_EQ(arc, attendu);

  const auto partie = situation(b, Place{NiveauPlace::Partie, 1});
  // The lines are read by index up to 4, so fewer than five must end the test here.
  ASSERT_GE(partie.size(), 5u);
  EXPECT_EQ(partie[1], "Partie regardée : Exil");
  EXPECT_EQ(partie[2], "Ce qu'il contient :");
  EXPECT_EQ(partie[3], "- Arc : Départ");
  EXPECT_EQ(partie[4], "- Arc : Retour");
}

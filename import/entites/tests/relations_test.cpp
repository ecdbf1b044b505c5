/*
 * Checks how mentions become relations between characters, and how a short passage is cut from a
 * text as their source. Two mentions meet when they are on the same line and close in rank;
 * meetings and nearby relation words are added up per pair, then decide whether there is a
 * relation, its tone and whether it is kept. A small table of candidates, ids and mentions stands
 * in for the extraction, so ranks and lines can be set exactly.
 */
#include "import/entites/relations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarn::manuscrit;
using zarn::GenreEntite;

// One unbroken run without spaces or sentence marks: nothing ends the sentence or gets trimmed,
// and each letter is one byte, so offsets are easy to compute.
std::string lettres(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(ExtraitAutour, PhraseOuFenetre) {
  const std::string longue = lettres(500);
  // A sentence over 240 characters is cut to a window that starts 70 before the position: 200 - 70
  // = 130. An ellipsis marks each side where text was left out.
  EXPECT_EQ(extrait_autour(longue, 200), "…" + longue.substr(130, 240) + "…");
  // 50 - 70 would fall before the start, so the window begins at 0 and has no ellipsis in front.
  EXPECT_EQ(extrait_autour(longue, 50), longue.substr(0, 240) + "…");
  // The position is counted from the untrimmed start, the window in the trimmed sentence.
  EXPECT_EQ(extrait_autour("Un. " + longue + ". Fin", 4 + 71), "…" + longue.substr(2, 240) + "…");
  // Runs of spaces and tabs become one space.
  EXPECT_EQ(extrait_autour("Un. Deux  trois\tquatre. Cinq", 10), "Deux trois quatre.");
  EXPECT_EQ(extrait_autour("sans marque aucune", 5), "sans marque aucune");
  // The ellipsis character ends a sentence just as a dot does.
  EXPECT_EQ(extrait_autour("Attends… Viens ici. Non", 12), "Viens ici.");
  EXPECT_EQ(extrait_autour("Un. Deux", 100), "Deux");  // past the end counts as the end
  EXPECT_EQ(extrait_autour("Un. Deux", 2), "Un.");     // a mark at the position ends the sentence
  const std::string phrase_240 = lettres(240) + ".";
  EXPECT_EQ(extrait_autour(phrase_240, 0), phrase_240.substr(0, 240) + "…");  // 241 characters with its dot
  // Exactly 240 characters with the dot, which still fits whole.
  EXPECT_EQ(extrait_autour(lettres(239) + ".", 0), lettres(239) + ".");
  // Characters, not bytes.
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "é";
  // The position is in bytes but the window in characters: byte 200 is the 100th "é", 70 back is
  // the 30th, at byte 60, and 240 characters of two bytes make 480.
  EXPECT_EQ(extrait_autour(accents, 200), "…" + accents.substr(60, 480) + "…");
}

// The input of the relation search, built by hand. Rows are handed out in the order of the calls,
// so the first entity is candidate 0, whatever id it gets.
struct Table {
  std::vector<Candidat> candidats;
  std::vector<TexteExtrait> textes{{"a.txt", "Kenji et Ren. Ren."}};
  TableIdsEntites ids;
  std::vector<Mention> mentions;

  // A root candidate given an entity id and a kind.
  std::size_t entite(std::uint32_t id, GenreEntite sorte) {
    Candidat c;
    // A candidate that is its own parent is a root, and ids are given to roots; a merged name has
    // to be followed to its root first.
    c.parent = candidats.size();
    candidats.push_back(c);
    ids[c.parent] = {id, sorte};
    return c.parent;
  }
  void mention(std::size_t candidat, std::uint32_t rang, std::uint32_t ligne,
               std::array<std::uint8_t, NOMBRE_LIENS> indices = {}, std::optional<std::size_t> chapitre = 0) {
    // The two zeros point at the start of the single text; a test that cares about the passage
    // changes them afterwards.
    mentions.push_back(Mention{chapitre, candidat, 0, 0, rang, ligne, indices});
  }
  // Computed anew at each call, so a test can alter a mention and ask again.
  std::vector<RelationTrouvee> relations() const { return trouver_relations(mentions, textes, candidats, ids); }
};

std::string decrire(const std::vector<RelationTrouvee>& relations) {
  std::string s;
  for (const auto& r : relations)
    s += std::to_string(r.de) + "-" + std::to_string(r.vers) + " " + r.ton + "/" + r.nature + " x" +
         std::to_string(r.fois) + (r.garder ? " gardee" : "") + ";";
  return s;
}

// A rank gap of 25 still counts and 26 does not. One meeting needs a relation word to give a
// relation; two give one without a word, kept if there is a tone, and three are kept anyway. A
// place between two characters neither blocks them nor forms a pair. Mentions may come in any
// order, and the smaller id is written first.
TEST(TrouverRelations, PairesProchesSurUneLigne) {
  struct Cas {
    std::string nom;
    std::vector<std::tuple<int, std::uint32_t, std::uint32_t, int>> mentions;  // who, rang, ligne, rival words
    std::string attendu;
  };
  // 0 and 1 are characters 1 and 2, 2 is a place, 3 a one-word name merged into character 1.
  const std::vector<Cas> cas = {
      {"une fois sans mot de lien", {{0, 0, 0, 0}, {1, 25, 0, 0}}, ""},
      {"une fois avec ennemi", {{0, 0, 0, 1}, {1, 25, 0, 0}}, "1-2 rival/rival x1;"},
      {"trop loin", {{0, 0, 0, 1}, {1, 26, 0, 0}}, ""},
      {"autre ligne", {{0, 0, 0, 1}, {1, 3, 1, 0}}, ""},
      {"un lieu entre eux", {{0, 0, 0, 1}, {2, 5, 0, 0}, {1, 10, 0, 0}}, "1-2 rival/rival x1;"},
      {"deux fois", {{1, 0, 0, 0}, {0, 5, 0, 0}, {1, 9, 0, 0}}, "1-2 neutre/lié x2;"},
      {"deux fois avec un ton", {{1, 0, 0, 1}, {0, 5, 0, 0}, {1, 9, 0, 0}}, "1-2 rival/rival x2 gardee;"},
      {"trois fois", {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 0}, {1, 3, 0, 0}}, "1-2 neutre/lié x3 gardee;"},
      {"A, B, A: deux rencontres", {{0, 0, 0, 0}, {1, 1, 0, 0}, {0, 2, 0, 0}}, "1-2 neutre/lié x2;"},
      {"même personnage", {{0, 0, 0, 1}, {0, 1, 0, 1}, {3, 2, 0, 1}}, ""},
      {"dans le désordre", {{1, 12, 0, 0}, {0, 10, 0, 1}}, "1-2 rival/rival x1;"},
  };
  for (const auto& c : cas) {
    Table t;
    t.entite(1, GenreEntite::Personnage);
    t.entite(2, GenreEntite::Personnage);
    t.entite(3, GenreEntite::Lieu);
    // Row 3 has no id of its own and is reached through its parent, so meeting candidate 0 is
    // meeting itself and gives nothing.
    Candidat court;
    court.parent = 0;
    t.candidats.push_back(court);
    // The second slot holds the rival words.
    for (const auto& [qui, rang, ligne, rival] : c.mentions)
      t.mention(static_cast<std::size_t>(qui), rang, ligne, {0, static_cast<std::uint8_t>(rival), 0, 0, 0});
    EXPECT_EQ(decrire(t.relations()), c.attendu) << c.nom;
  }
}

TEST(TrouverRelations, TonsEtEgalites) {
  struct Cas {
    std::array<std::uint8_t, NOMBRE_LIENS> a, b;
    std::string ton;
  };
  // The slots are ally, rival, love, family and mentor. The counts of both mentions are added and
  // the largest total wins: 2 for mentor beats 1 for family. On a tie the earlier slot wins, so 1
  // ally and 1 rival make an ally.
  const std::vector<Cas> cas = {
      {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, "allie/allié"},   {{0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, "rival/rival"},
      {{0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, "amour/amour"},   {{0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}, "famille/famille"},
      {{0, 0, 0, 0, 2}, {0, 0, 0, 1, 0}, "mentor/mentor"}, {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, "allie/allié"},
  };
  for (const auto& c : cas) {
    Table t;
    t.entite(1, GenreEntite::Personnage);
    t.entite(2, GenreEntite::Personnage);
    t.mention(0, 0, 0, c.a);
    t.mention(1, 1, 0, c.b);
    const auto r = t.relations();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ton + "/" + r[0].nature, c.ton);
  }
}

TEST(TrouverRelations, PassageDeLaPremiereRencontre) {
  Table t;
  t.entite(1, GenreEntite::Personnage);
  t.entite(2, GenreEntite::Personnage);
  t.mention(0, 0, 0, {1, 0, 0, 0, 0}, 4);
  // Byte 9 is the start of the first "Ren", inside the first sentence, so the passage stops at its
  // dot.
  t.mentions.back().position = 9;
  t.mention(1, 2, 0, {}, 5);
  const auto r = t.relations();
  ASSERT_EQ(r.size(), 1u);
  // The two mentions have different chapters; the relation begins in that of the earlier one.
  EXPECT_EQ(r[0].debut, 4u);
  EXPECT_EQ(r[0].source, (Passage{"a.txt", 4, "Kenji et Ren."}));
  // A text index outside the texts gives an empty passage.
  t.mentions.front().texte = 7;
  // The chapter comes from the mention, not from the text, so it is still there.
  EXPECT_EQ(t.relations().at(0).source, (Passage{"", 4, ""}));
}

TEST(TrouverRelations, QuatreVingtsAuPlus) {
  Table t;
  // 16 characters; pair (i, j) seen i + j times: 120 pairs.
  for (std::uint32_t id = 1; id <= 16; ++id) t.entite(id, GenreEntite::Personnage);
  std::uint32_t rang = 0, ligne = 0;
  for (std::size_t i = 0; i < 16; ++i)
    for (std::size_t j = i + 1; j < 16; ++j)
      for (std::size_t k = 0; k < i + j; ++k) {
        t.mention(i, rang, ligne);
        t.mention(j, rang + 1, ligne);
        // A jump of 100 and a new line keep each meeting apart; otherwise neighbouring pairs would
        // meet too and the counts would be wrong.
        rang += 100;
        ++ligne;
      }
  const auto r = t.relations();
  ASSERT_EQ(r.size(), 80u);
  EXPECT_EQ(r.front().fois, 29u);  // ids 15 and 16
  EXPECT_EQ(r.front().de, 15u);
  for (std::size_t i = 1; i < r.size(); ++i) {
    const auto cle = [](const RelationTrouvee& x) {
      return std::tuple(-static_cast<std::int64_t>(x.fois), x.de, x.vers);
    };
    // Strictly less, so this checks the order and also that no pair appears twice. The negated
    // count puts the most frequent pairs first, then the smaller ids.
    EXPECT_LT(cle(r[i - 1]), cle(r[i]));
  }
  // 78 pairs are seen 13 times or more; of those seen 12 times, the two with the smallest `de`.
  EXPECT_EQ(r.back().fois, 12u);
  // Places 79 and 80 go to ids 1 and 13, then 2 and 12: rows 0 + 12 and 1 + 11 both make 12.
  EXPECT_EQ(r.back().de, 2u);
}

TEST(TirerRelation, GardeeSelonFoisEtTon) {
  PaireVue p;
  p.fois = 1;
  // This tests whether there is a relation at all; the checks with an arrow below read the kept
  // mark of one that exists.
  EXPECT_FALSE(tirer_relation(1, 2, p));
  p.totaux = {0, 0, 1, 0, 0};
  EXPECT_FALSE(tirer_relation(1, 2, p)->garder);
  p.fois = 2;
  EXPECT_TRUE(tirer_relation(1, 2, p)->garder);
  // Without a tone, two meetings still make a relation, but it takes a third for it to be kept.
  p.totaux = {};
  EXPECT_FALSE(tirer_relation(1, 2, p)->garder);
  p.fois = 3;
  EXPECT_TRUE(tirer_relation(1, 2, p)->garder);
}

}  // namespace

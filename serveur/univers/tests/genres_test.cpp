/*
 * Pins the fixed tables behind lore sheets and the world questionnaire, and the lenient readers
 * that turn stored text and numbers into their values. Those readers give a fallback instead of an
 * error: an unknown kind becomes a place, an unknown link nature "autre", unusable answers an
 * empty set. Keys are matched exactly, so renaming one would change how data already stored is
 * read.
 */
#include "serveur/univers/genres.hpp"

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "serveur/univers/fiche.hpp"
#include "serveur/univers/questionnaire.hpp"

namespace zarn::univers {
namespace {

// Listed by hand: a kind added to the enum goes unchecked until it is added here and to the counts
// below, where `at` throws on a missing key.
constexpr GenreLore TOUS[] = {GenreLore::Region,   GenreLore::Faction, GenreLore::Peuple,    GenreLore::Culture,
                              GenreLore::Religion, GenreLore::Langue,  GenreLore::Economie,  GenreLore::Technologie,
                              GenreLore::Magie,    GenreLore::Objet,   GenreLore::Evenement, GenreLore::Personnage,
                              GenreLore::Lieu};

TEST(QuestionsLore, TableFixe) {
  // Five kinds with 7 questions and eight with 6 make 35 + 48 = 83, the total checked below.
  const std::map<std::string_view, std::size_t> comptes{
      {"region", 7},    {"faction", 7},    {"peuple", 7},      {"culture", 6}, {"religion", 7},
      {"langue", 6},    {"economie", 6},   {"technologie", 6}, {"magie", 6},   {"objet", 6},
      {"evenement", 6}, {"personnage", 6}, {"lieu", 7}};
  std::size_t total = 0, annees = 0;
  for (auto g : TOUS) {
    const auto questions = questions_du_genre(g);
    EXPECT_EQ(questions.size(), comptes.at(cle(g))) << cle(g);
    std::set<std::string_view> cles;
    std::size_t essentielles = 0;
    for (const auto& q : questions) {
      // The set is new for each kind: a key must be unique within its kind, but may recur in
      // others, as "fondation" does.
      EXPECT_TRUE(cles.insert(q.cle).second) << cle(g) << " " << q.cle;
      EXPECT_FALSE(q.question.empty());
      essentielles += q.essentielle;
      annees += q.question.ends_with("(un nombre)");
    }
    EXPECT_EQ(essentielles, 3u) << cle(g);
    total += questions.size();
  }
  EXPECT_EQ(total, 83u);
  EXPECT_EQ(annees, 6u);
  // The keys the checker reads years from.
  auto a = [](GenreLore g, std::size_t i) { return questions_du_genre(g)[i].cle; };
  // Positions count from zero, so index 5 is the sixth question.
  EXPECT_EQ(a(GenreLore::Faction, 5), "fondation");
  EXPECT_EQ(a(GenreLore::Religion, 6), "fondation");
  EXPECT_EQ(a(GenreLore::Lieu, 5), "fondation");
  EXPECT_EQ(a(GenreLore::Personnage, 4), "naissance");
  EXPECT_EQ(a(GenreLore::Personnage, 5), "mort");
  // Essential ones are not always the first three.
  EXPECT_FALSE(questions_du_genre(GenreLore::Faction)[2].essentielle);
  EXPECT_TRUE(questions_du_genre(GenreLore::Faction)[3].essentielle);
}

TEST(QuestionsLore, GenreEtNatureLusAvecLeurRepli) {
  for (auto g : TOUS) EXPECT_EQ(lire_genre_lore(cle(g)), g);
  // Matching neither trims nor folds case, so " lieu" and "Region" both take the fallback.
  for (const char* autre : {"", "Region", "FACTION", "ville", " lieu", "lieu "})
    EXPECT_EQ(lire_genre_lore(autre), GenreLore::Lieu) << autre;
  EXPECT_EQ(lire_nature_lien("dans"), NatureLien::Dans);
  EXPECT_EQ(lire_nature_lien("possede"), NatureLien::Possede);
  for (const char* autre : {"autre", "", "Allie", "amour"}) EXPECT_EQ(lire_nature_lien(autre), NatureLien::Autre);
  EXPECT_EQ(cle(NatureLien::Autre), "autre");
}

TEST(QuestionsLore, ReponsesStockees) {
  struct Cas {
    GenreLore genre;
    const char* texte;
    Reponses attendu;
  };
  // In the array form, a blank entry keeps its slot and a fifth entry is ignored. One entry that
  // is not a string discards the whole array, even the valid "a" before the 3.
  const Cas cas[] = {
      {GenreLore::Lieu, "[]", {}},
      {GenreLore::Lieu, R"(["a", " ", "c", "d", "e"])", {{"apparence", "a"}, {"enjeu", "c"}, {"evenement", "d"}}},
      {GenreLore::Region, R"(["a", "b"])", {}},                            // the array form never had region answers
      {GenreLore::Personnage, R"([" né ici "])", {{"role", " né ici "}}},  // kept untrimmed
      {GenreLore::Lieu, R"(["a", 3])", {}},
      {GenreLore::Faction, R"({"but":"x","inconnue":"y"})", {{"but", "x"}, {"inconnue", "y"}}},
      {GenreLore::Faction, R"({"but":"x","but":"z"})", {{"but", "z"}}},
      {GenreLore::Faction, R"({"but":1})", {}},
      {GenreLore::Faction, "pas du json", {}},
      {GenreLore::Faction, R"("texte")", {}},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_reponses_fiche(c.genre, c.texte), c.attendu) << c.texte;
  // The same key of two kinds belongs to its sheet's kind.
  EXPECT_EQ(lire_reponses_fiche(GenreLore::Magie, R"(["x"])"), (Reponses{{"qui", "x"}}));
  EXPECT_EQ(lire_reponses_fiche(GenreLore::Economie, R"(["x"])"), Reponses{});
}

TEST(QuestionsLore, Couleurs) {
  // From 0 to 255 the results match the remainder by 8: 12 gives 4, 255 gives 7. Outside that
  // range the colour is 0; 300 would otherwise give 4.
  const std::pair<std::int64_t, std::uint8_t> cas[] = {{0, 0}, {9, 1}, {12, 4}, {255, 7}, {256, 0}, {300, 0}, {-3, 0}};
  for (auto [stockee, lue] : cas) EXPECT_EQ(couleur_lue(stockee), lue) << stockee;
}

TEST(Questionnaire, DouzeEtapesEtTrenteSixCles) {
  const auto etapes = etapes_monde();
  // Guards the fixed indexes below, up to 10.
  ASSERT_EQ(etapes.size(), 12u);
  EXPECT_EQ(etapes.front().cle, "coeur");
  EXPECT_EQ(etapes.front().kanji, "心");
  EXPECT_EQ(etapes.back().cle, "secrets");
  EXPECT_EQ(etapes[3].action.sorte, ActionEtape::Sorte::NouvelleFiche);
  EXPECT_EQ(etapes[3].action.genre, GenreLore::Peuple);
  EXPECT_EQ(etapes[1].action.outil, "importer");
  EXPECT_EQ(etapes[10].action.sorte, ActionEtape::Sorte::Chronologie);
  std::size_t connues = 0;
  for (const auto& e : etapes)
    for (const char* suite : {".1", ".2", ".fini", ".3", ".0", "."})
      connues += cle_monde_connue(std::string(e.cle) + suite);
  // Six suffixes are tried on each of 12 steps, 72 keys in all; 36 is three accepted per step.
  EXPECT_EQ(connues, 36u);
  // Each is one slip away from a valid key: no suffix, wrong case, a stray space or an unknown
  // step.
  for (const char* refusee : {"coeur", "Coeur.1", " coeur.1", "coeur.1 ", "coeur.FINI", "inconnu.1", ""})
    EXPECT_FALSE(cle_monde_connue(refusee)) << refusee;
}

}  // namespace
}  // namespace zarn::univers

/*
 * Checks the text matching with tables of cases: word folding and keys, edit distance, and the
 * first number in a sentence. Each table is walked by a loop that streams the inputs into the
 * failure message, so a broken row can be identified.
 */
#include "serveur/univers/texte_lore.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace zarn::univers {
namespace {

TEST(TexteLore, MotsEtCles) {
  EXPECT_EQ(mots_normalises("L'Épée-du-Roi"), (std::vector<std::string>{"l", "epee", "du", "roi"}));
  // Text made of separators alone gives an empty list, not a list holding one empty word.
  EXPECT_EQ(mots_normalises(" \t…!? "), std::vector<std::string>{});
  struct Cas {
    const char* texte;
    const char* cle;
  };
  // Kaël and KAEL must share one key, and a line break separates words just as a space does.
  const Cas cas[] = {
      {"   Château  Noir ", "chateau noir"}, {"Kaël", "kael"}, {"KAEL", "kael"}, {"!!! ...", ""}, {"", ""},
      {"Port-Brume\nII", "port brume ii"},
  };
  for (const auto& c : cas) EXPECT_EQ(cle_normalisee(c.texte), c.cle) << c.texte;
}

TEST(TexteLore, DistanceEdition) {
  struct Cas {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  const Cas cas[] = {
      {"kaelan", "kealan", 1},  // one swap of neighbours
      {"kaelan", "kaelin", 1}, {"abc", "abc", 0},        {"", "abc", 3},
      {"abc", "", 3},          {"ca", "abc", 3},  // no character is edited twice
      {"épée", "epee", 2},                        // characters, not bytes, and compared exactly
      {"ab", "ba", 1},         {"kitten", "sitting", 3},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(distance_edition(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // The reversed call turns insertions into deletions, so the distance must be symmetric.
    EXPECT_EQ(distance_edition(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(TexteLore, PremierNombre) {
  using N = std::optional<std::int64_t>;
  struct Cas {
    const char* texte;
    N attendu;
  };
  // A hyphen after the digits is no sign, the word "avant" does not negate, and both 64-bit limits
  // are tried with the value just past them.
  const Cas cas[] = {
      {"en \u2212250", -250},
      {"fondée en l'an -250", -250},
      {"l'an 12-5", 12},
      {"né vers l'an 3000 avant", 3000},
      {"aucune idée", std::nullopt},
      {"99999999999999999999", std::nullopt},  // twenty nines: beyond 64 bits
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-9223372036854775809", std::nullopt},
      {"1 200", 1},
      {"3,5", 3},
      {"+7", 7},
      {"an \uFF11\uFF12 puis 4", 4},  // full-width digits are not digits here
      {"007", 7},
  };
  for (const auto& c : cas) EXPECT_EQ(premier_nombre(c.texte), c.attendu) << c.texte;
}

}  // namespace
}  // namespace zarn::univers

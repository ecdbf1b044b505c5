// Drive's creation times, piece order, random identifiers, cutting and query literals.
#include <gtest/gtest.h>

#include <limits>

#include "noyau/synchro/google/outils_drive.hpp"

namespace zarn::google {
namespace {

// Rank given to a piece whose index is absent or does not read. Being the largest value, it sorts
// such a piece after the others.
constexpr auto SANS_RANG = std::numeric_limits<std::uint64_t>::max();

TEST(OutilsDrive, DatesDeDrive) {
  struct Cas {
    std::string texte;
    std::optional<std::int64_t> attendu;
  };
  // The fraction is cut to milliseconds, not rounded, and padded on the right: .5 is 500 and
  // .123456 is 123. Before 1970 it still counts forward: one second before zero plus 999 ms gives
  // -1.
  const Cas cas[] = {
      {"2026-01-01T00:00:00.5Z", 1'767'225'600'500},
      {"2026-01-01T00:00:00Z", 1'767'225'600'000},
      {"2026-01-01T00:00:00.123456Z", 1'767'225'600'123},
      {"2026-01-01T00:00:00.Z", 1'767'225'600'000},
      {"1970-01-01T00:00:00.000Z", 0},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2000-02-29T12:30:15.250Z", 951'827'415'250},
      {"2024-03-01T00:00:00.000+02:00", 1'709'251'200'000},  // the zone is not read
      {"0000-03-01T00:00:00Z", -62'162'035'200'000},
      {"2026-01-01T00:00:0", std::nullopt},  // 18 bytes
      {"2026-xx-01T00:00:00Z", std::nullopt},
      {"", std::nullopt},
      {"+026-01-01T00:00:00Z", -61'346'678'400'000},  // a signed field

  };
  for (const auto& c : cas) EXPECT_EQ(date_drive_ms(c.texte), c.attendu) << c.texte;
}

// Writing then reading a date must give the same millisecond, since these texts serve as bounds in
// queries. The fraction always has three digits: 5 ms is written .005, as .5 would read back as
// 500.
TEST(OutilsDrive, TexteDeDateRelu) {
  for (std::int64_t ms : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1'767'225'600'500},
                          std::int64_t{951'827'415'250}, std::int64_t{4'102'444'799'999}})
    EXPECT_EQ(date_drive_ms(texte_date_drive(ms)), ms) << ms;
  EXPECT_EQ(texte_date_drive(1'767'225'600'005), "2026-01-01T00:00:00.005Z");
  EXPECT_EQ(texte_date_drive(0), "1970-01-01T00:00:00.000Z");
}

Fichier morceau(std::optional<std::string> i) {
  Fichier f{"id", "zarn-c", "", std::nullopt, {}};
  if (i) f.appProperties["i"] = *i;
  return f;
}

TEST(OutilsDrive, RangsDesMorceaux) {
  struct Cas {
    std::optional<std::string> i;
    std::uint64_t attendu;
  };
  // The whole text must be a number, with an optional + in front. One past the 64-bit maximum
  // gives SANS_RANG instead of wrapping round to 0.
  const Cas cas[] = {{"0", 0},
                     {"3", 3},
                     {"+3", 3},
                     {"007", 7},
                     {"18446744073709551615", SANS_RANG},
                     {"18446744073709551616", SANS_RANG},
                     {"3a", SANS_RANG},
                     {"-3", SANS_RANG},
                     {"", SANS_RANG},
                     {" 3", SANS_RANG},
                     {std::nullopt, SANS_RANG}};
  for (const auto& c : cas) EXPECT_EQ(rang_morceau(morceau(c.i)), c.attendu) << c.i.value_or("(absent)");

  EXPECT_TRUE(meme_rang(morceau("1"), morceau("1")));
  // meme_rang compares the texts, not the numbers: 01 and 1 have the same rank and still count as
  // different pieces.
  EXPECT_FALSE(meme_rang(morceau("01"), morceau("1")));
  EXPECT_TRUE(meme_rang(morceau(std::nullopt), morceau(std::nullopt)));
  EXPECT_FALSE(meme_rang(morceau(std::nullopt), morceau("1")));
}

TEST(OutilsDrive, TexteAleatoire) {
  for (std::size_t n : {9u, 12u}) {
    const auto a = texte_aleatoire(n), b = texte_aleatoire(n);
    ASSERT_TRUE(a && b);
    // n counts random bytes, and each three give four characters: 9 make 12, 12 make 16.
    EXPECT_EQ(a->size(), n * 4 / 3);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
              std::string::npos);
  }
}

TEST(OutilsDrive, Decoupage) {
  using V = std::vector<std::string_view>;
  // An empty text gives no piece at all, and an exact multiple leaves no empty piece at the end.
  EXPECT_EQ(decouper("", 4), V{});
  EXPECT_EQ(decouper("abcd", 4), V{"abcd"});
  EXPECT_EQ(decouper("abcde", 4), (V{"abcd", "e"}));
  EXPECT_EQ(decouper("abcdefgh", 4), (V{"abcd", "efgh"}));
}

TEST(OutilsDrive, LitterauxDeRequete) {
  EXPECT_EQ(litteral_requete("zarn-m"), "zarn-m");
  // The backslash is escaped as well as the quote; left alone, it would change the meaning of the
  // character after it.
  EXPECT_EQ(litteral_requete("a'b\\c"), "a\\'b\\\\c");
}

}  // namespace
}  // namespace zarn::google

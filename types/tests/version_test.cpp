/*
 * Pins which version texts can be read and how two of them rank, including that an unreadable text
 * never counts as newer.
 */
#include "types/version.hpp"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(LireVersion, FormesAcceptees) {
  struct Cas {
    std::string texte;
    Version attendue;
  };
  // Missing numbers become 0. The part after "+" is dropped before a hyphen is looked for, so
  // "1.2.3+build-x" has no pre-release. The first hyphen then splits the text, and "1.2.3-rc-2"
  // keeps "rc-2".
  const Cas cas[] = {
      {"v1.2", {1, 2, 0, std::nullopt}},
      {"  V2 \t", {2, 0, 0, std::nullopt}},
      {"\u00a03.4.5\u3000", {3, 4, 5, std::nullopt}},
      {"1.2.3-beta+build.7", {1, 2, 3, "beta"}},
      {"1.2.3+build-x", {1, 2, 3, std::nullopt}},
      {"1.2.3-rc-2", {1, 2, 3, "rc-2"}},
      {"1.0.0-beta.10", {1, 0, 0, "beta.10"}},
      {"007.08.09", {7, 8, 9, std::nullopt}},
      {"18446744073709551615.0.1", {18446744073709551615ULL, 0, 1, std::nullopt}},
      {"1-x y", {1, 0, 0, "x y"}},
  };
  for (const auto& c : cas) {
    auto v = lire_version(c.texte);
    ASSERT_TRUE(v.has_value()) << c.texte;
    EXPECT_EQ(*v, c.attendue) << c.texte;
  }
}

// 18446744073709551616 is one above the 64-bit maximum and must be refused, not wrapped to 0. A
// hyphen with nothing after it is refused as well.
TEST(LireVersion, TextesRefuses) {
  const std::string cas[] = {
      "",
      "   ",
      "1.2.3-",
      "1..3",
      "1.2.3.4",
      "1.2.",
      ".1",
      "1.a.3",
      "1.2.3a",
      "99999999999999999999",
      "18446744073709551616",
      "+1.2.3",
      "vv1.2.3",
      "-rc1",
      "v",
      "1.-2",
      "１.２",  // full-width digits are not ASCII digits
      "+1.2-",
  };
  for (const auto& texte : cas) EXPECT_FALSE(lire_version(texte).has_value()) << "« " << texte << " »";
}

// The comparison is strict, so equal versions give false both ways. Numbers rank first, then a
// release above its own pre-release. Pre-releases compare as plain bytes: beta.9 ranks above
// beta.10 because '9' is greater than '1'.
TEST(VersionPlusRecente, Comparaisons) {
  struct Cas {
    std::string a;
    std::string b;
    bool attendu;
  };
  const Cas cas[] = {
      {"1.10.0", "1.9.9", true},
      {"1.9.9", "1.10.0", false},
      {"2", "1.99.99", true},
      {"1.2.3", "1.2.3-rc1", true},
      {"1.2.3-rc1", "1.2.3", false},
      {"1.2.3", "1.2.3+42", false},
      {"1.2.3+42", "1.2.3", false},
      {"1.2.3", "1.2.3", false},
      {"v1.2", "1.2.0", false},
      {"1.0.0-beta.10", "1.0.0-beta.9", false},
      {"1.0.0-beta.9", "1.0.0-beta.10", true},
      {"1.0.0-rc", "1.0.0-beta", true},
      {"1.0.0-beta.1", "1.0.0-beta", true},
      {"1.0.0-beta", "1.0.0-beta.1", false},
      {"1.0.0-é", "1.0.0-z", true},  // bytes compare unsigned
      {"18446744073709551615", "18446744073709551614", true},
      {"1.2.3", "pas une version", false},
      {"pas une version", "1.2.3", false},
      {"", "", false},
      {"1.2.3-", "1.0.0", false},
  };
  for (const auto& c : cas) EXPECT_EQ(version_plus_recente(c.a, c.b), c.attendu) << c.a << " > " << c.b;
}

}  // namespace
}  // namespace zarn

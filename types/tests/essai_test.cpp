/*
 * Checks that TRY hands over the value of a tl::expected, or leaves the calling function at once
 * with its error. The chained function counts the steps it passed, which shows where it stopped,
 * and the last checks do the same with a move-only value.
 */
#include "types/essai.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Texte = tl::expected<std::string, int>;

Texte lire(bool ok) { return ok ? Texte("valeur") : Texte(tl::unexpected(7)); }
tl::expected<void, int> verifier(bool ok) {
  if (ok) return {};
  return tl::unexpected(8);
}

// Each step runs only when the one before gave a value.
tl::expected<std::size_t, int> enchainer(bool premier, bool second, int& etapes) {
  auto v = TRY(lire(premier));
  ++etapes;
  TRY(verifier(second));
  ++etapes;
  return v.size();
}

tl::expected<int, std::string> deplacer(tl::expected<std::unique_ptr<int>, std::string> r) {
  auto p = TRY(std::move(r));  // a move-only value comes out whole
  return *p;
}

}  // namespace

TEST(Essai, RendLaValeurOuLaPremiereErreur) {
  struct Cas {
    bool premier, second;
    tl::expected<std::size_t, int> attendu;
    int etapes;
  };
  // 6 is the length of "valeur". With a failing second step the error is 8 and the count 1: the
  // first increment ran, the second did not.
  const Cas cas[] = {
      {true, true, 6u, 2},
      {false, true, tl::unexpected(7), 0},
      {true, false, tl::unexpected(8), 1},
  };
  for (const auto& c : cas) {
    int etapes = 0;
    EXPECT_EQ(enchainer(c.premier, c.second, etapes), c.attendu);
    EXPECT_EQ(etapes, c.etapes);
  }
  EXPECT_EQ(deplacer(std::make_unique<int>(4)), 4);
  EXPECT_EQ(deplacer(tl::unexpected(std::string("non"))), tl::unexpected(std::string("non")));
}

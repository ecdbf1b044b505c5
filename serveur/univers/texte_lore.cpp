/*
 * Reduces free text to forms that can be compared. Words come from cutting the folded text at
 * spaces, and the key joins them back. The edit distance decodes UTF-8 first, then fills its table
 * row by row. The number search skips folding and reads raw bytes, because the sign before the
 * digits matters.
 */
#include "serveur/univers/texte_lore.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::univers {

std::vector<std::string> mots_normalises(std::string_view texte) {
  // The fold leaves every separator as one ASCII space.
  const std::string plie = normaliser_recherche(texte);
  std::vector<std::string> mots;
  std::size_t i = 0;
  while (i < plie.size()) {
    const auto debut = plie.find_first_not_of(' ', i);
    if (debut == std::string::npos) break;
    auto fin = plie.find(' ', debut);
    if (fin == std::string::npos) fin = plie.size();
    mots.emplace_back(plie, debut, fin - debut);
    i = fin;
  }
  return mots;
}

std::string cle_normalisee(std::string_view texte) {
  std::string cle;
  for (const auto& mot : mots_normalises(texte)) {
    // Words are never empty, so the key is empty only before the first one and gets no leading
    // space.
    if (!cle.empty()) cle += ' ';
    cle += mot;
  }
  return cle;
}

std::size_t distance_edition(std::string_view a, std::string_view b) {
  // One below the maximum, so that borne + 1 cannot wrap to zero.
  return distance_bornee(utf8::decoder(a), utf8::decoder(b), std::numeric_limits<std::size_t>::max() - 1);
}

std::size_t distance_bornee(std::u32string_view a, std::u32string_view b, std::size_t borne) {
  const std::size_t m = a.size(), n = b.size();
  if ((m > n ? m - n : n - m) > borne) return borne + 1;
  // Three rows are enough: the swap looks two rows back. Words fit on the stack.
  std::array<std::size_t, 3 * 48> pile;
  // Up to n = 47, three rows of n + 1 cells fit in the 144 on the stack.
  std::vector<std::size_t> tas(n < 48 ? 0 : 3 * (n + 1));
  std::size_t* avant = n < 48 ? pile.data() : tas.data();
  std::size_t *precedente = avant + n + 1, *courante = precedente + n + 1;
  for (std::size_t j = 0; j <= n; ++j) precedente[j] = j;
  std::size_t min_precedente = 0;
  for (std::size_t i = 1; i <= m; ++i) {
    courante[0] = i;
    std::size_t min_courante = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t cout = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t d = std::min({precedente[j] + 1, courante[j - 1] + 1, precedente[j - 1] + cout});
      // For kaelan / kealan, at i = 3 and j = 3 the swap gives avant[1] + 1 = 1. The test on i
      // also keeps avant from being read before it is filled.
      if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, avant[j - 2] + 1);
      courante[j] = d;
      min_courante = std::min(min_courante, d);
    }
    // Every later cell builds on one of these two rows, never lower.
    if (min_courante > borne && min_precedente > borne) return borne + 1;
    min_precedente = min_courante;
    // The row just filled becomes precedente and the oldest is overwritten next, so the result is
    // read from precedente, even when m is 0.
    std::swap(avant, precedente);
    std::swap(precedente, courante);
  }
  return precedente[n];
}

std::optional<std::int64_t> premier_nombre(std::string_view texte) {
  const auto debut = texte.find_first_of("0123456789");
  if (debut == std::string_view::npos) return std::nullopt;
  auto fin = texte.find_first_not_of("0123456789", debut);
  if (fin == std::string_view::npos) fin = texte.size();
  std::uint64_t valeur = 0;
  const auto [ptr, ec] = std::from_chars(texte.data() + debut, texte.data() + fin, valeur);
  if (ec != std::errc{} || ptr != texte.data() + fin) return std::nullopt;  // beyond 64 bits
  // The sign must touch the digits: "- 250" gives 250.
  const auto avant = texte.substr(0, debut);
  const bool negatif = avant.ends_with('-') || avant.ends_with("\u2212");
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negatif) {
    // max + 1 is the magnitude of the smallest int64, which has no positive counterpart to negate.
    if (valeur > max + 1) return std::nullopt;
    return valeur == max + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(valeur);
  }
  if (valeur > max) return std::nullopt;
  return static_cast<std::int64_t>(valeur);
}

}  // namespace zarn::univers

/*
 * Turns a trimmed year-month-day text into a day count from 1970-01-01, and separately cuts such a
 * text down to a storage key. jour_depuis_date splits at the first two hyphens, checks the parts
 * and hands the numbers to jours_depuis_civil, which works in 400-year cycles. cle_jour validates
 * nothing itself, so it belongs after a successful jour_depuis_date.
 */
#include "types/jour.hpp"

#include <charconv>

#include "types/casse.hpp"

namespace zarn {

namespace {

bool suite_utf8(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool chiffre(char c) { return c >= '0' && c <= '9'; }

// An optional "+" then ASCII digits only, fitting 64 bits.
std::optional<std::int64_t> nombre_positif(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  // from_chars would accept a leading minus, so this check is what refuses one, along with a
  // second plus.
  for (char c : t)
    if (!chiffre(c)) return std::nullopt;
  std::int64_t v = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return v;
}

std::int64_t division_plancher(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so an inexact negative quotient goes down one: -1 / 400 gives
  // -1, as January of year 0 needs.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from civil; nothing when the count leaves 64 bits (years beyond about 2.5e16).
std::optional<std::int64_t> jours_depuis_civil(std::int64_t annee, std::int64_t mois, std::int64_t jour) {
  // The year is counted from March, which puts the leap day last: 1970-01-01 gives y 1969, ere 4,
  // yoe 369, doy 306 and doe 135080, and 584388 + 135080 - 719468 is 0.
  const std::int64_t y = mois <= 2 ? annee - 1 : annee;
  const std::int64_t ere = division_plancher(y, 400);
  const std::int64_t yoe = y - 400 * ere;
  const std::int64_t mp = mois > 2 ? mois - 3 : mois + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + jour - 1;
  const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  std::int64_t r = 0;
  if (__builtin_mul_overflow(ere, std::int64_t{146097}, &r)) return std::nullopt;
  if (__builtin_add_overflow(r, doe - 719468, &r)) return std::nullopt;
  return r;
}

}  // namespace

std::optional<std::int64_t> jour_depuis_date(std::string_view texte) {
  const std::string_view t = retirer_blancs_unicode(texte);
  const auto tiret1 = t.find('-');
  if (tiret1 == std::string_view::npos) return std::nullopt;
  const auto annee = nombre_positif(t.substr(0, tiret1));
  if (!annee) return std::nullopt;
  const auto tiret2 = t.find('-', tiret1 + 1);
  if (tiret2 == std::string_view::npos) return std::nullopt;
  const auto mois = nombre_positif(t.substr(tiret1 + 1, tiret2 - tiret1 - 1));
  if (!mois) return std::nullopt;

  const std::string_view reste = t.substr(tiret2 + 1);
  if (reste.size() < 2 || (reste.size() > 2 && suite_utf8(reste[2]))) return std::nullopt;
  if (!chiffre(reste[1])) return std::nullopt;
  // A sign may take the first byte: "+5" is 5, while "-5" becomes -5 and falls to the range check
  // below.
  std::int64_t jour = reste[1] - '0';
  if (chiffre(reste[0]))
    jour += 10 * (reste[0] - '0');
  else if (reste[0] == '-')
    jour = -jour;
  else if (reste[0] != '+')
    return std::nullopt;

  if (*mois < 1 || *mois > 12 || jour < 1 || jour > 31) return std::nullopt;
  return jours_depuis_civil(*annee, *mois, jour);
}

std::string cle_jour(std::string_view texte) {
  const std::string_view t = retirer_blancs_unicode(texte);
  if (t.size() >= 10 && (t.size() == 10 || !suite_utf8(t[10]))) return std::string(t.substr(0, 10));
  return std::string(t);
}

}  // namespace zarn

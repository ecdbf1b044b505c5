/*
 * Decodes UTF-8 one scalar at a time, and on that basis validates a whole text or trims white
 * space from both its ends. Both walks stop at the first sequence the decoder rejects, so trimming
 * malformed text keeps the bad bytes. The trimmed result is a view into the caller's buffer, which
 * must outlive it.
 */
#include "serveur/texte_ia.hpp"

#include <cstdint>

namespace zarn {

namespace {

bool blanc(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the scalar starting at i; returns its length, 0 when the bytes are not UTF-8.
std::size_t decoder(std::string_view t, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(t[i]);
  std::size_t n;
  if (b < 0x80) { c = b; return 1; }
  if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; }
  else if (b >= 0xE0 && b <= 0xEF) { n = 3; c = b & 0x0F; }
  else if (b >= 0xF0 && b <= 0xF4) { n = 4; c = b & 0x07; }
  else return 0;
  if (i + n > t.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto s = static_cast<unsigned char>(t[i + k]);
    if ((s & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s & 0x3F);
  }
  // Correct continuation bytes are not enough: E0 80 80 has them but decodes to 0, an overlong
  // form below 0x800.
  if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  return n;
}

}  // namespace

bool utf8_valide(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    char32_t c;
    const auto n = decoder(t, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string_view rogner(std::string_view t) {
  std::size_t debut = 0;
  while (debut < t.size()) {
    char32_t c;
    const auto n = decoder(t, debut, c);
    if (n == 0 || !blanc(c)) break;
    debut += n;
  }
  std::size_t fin = t.size();
  while (fin > debut) {
    // Step back to the start of the last scalar.
    std::size_t d = fin - 1;
    while (d > debut && (static_cast<unsigned char>(t[d]) & 0xC0) == 0x80) --d;
    char32_t c;
    const auto n = decoder(t, d, c);
    // The length check keeps stray continuation bytes: in 61 20 80 the step back lands on the
    // blank at 1, but 1 + 1 is not 3, so nothing is cut.
    if (n == 0 || d + n != fin || !blanc(c)) break;
    fin = d;
  }
  return t.substr(debut, fin - debut);
}

}  // namespace zarn

/*
 * Validates, reads, repairs and writes UTF-8 held in byte strings. One function decides whether a
 * well-formed sequence starts at a given byte, and the validator, the character reader and the
 * repair loop advance by the length it returns, taking 0 as bad input. The reader gives one U+FFFD
 * per bad byte, while the repair gives one per broken sequence, so the two can disagree on the
 * count for the same text. No state is kept between calls.
 */
#include "types/utf8.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace zarn::utf8 {

// i must be below the size: the first byte is read without a check, and the subtraction for the
// remaining length would wrap around.
std::size_t longueur_sequence(std::string_view texte, std::size_t i) {
  const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(texte[k]); };
  const std::size_t reste = texte.size() - i;
  const unsigned char c = octet(i);
  if (c < 0x80) return 1;
  const auto suite = [&](std::size_t k, unsigned char bas = 0x80, unsigned char haut = 0xBF) {
    // The length test comes first, so a sequence cut short by the end of the text gives false
    // before any byte past it is read.
    return k < reste && octet(i + k) >= bas && octet(i + k) <= haut;
  };
  // The table of well-formed sequences: the second byte's range depends on the first.
  if (c >= 0xC2 && c <= 0xDF) return suite(1) ? 2 : 0;
  if (c == 0xE0) return suite(1, 0xA0) && suite(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return suite(1) && suite(2) ? 3 : 0;
  if (c == 0xED) return suite(1, 0x80, 0x9F) && suite(2) ? 3 : 0;
  if (c == 0xF0) return suite(1, 0x90) && suite(2) && suite(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return suite(1) && suite(2) && suite(3) ? 4 : 0;
  if (c == 0xF4) return suite(1, 0x80, 0x8F) && suite(2) && suite(3) ? 4 : 0;
  return 0;
}

std::size_t premier_octet_invalide(std::string_view texte) {
  std::size_t i = 0;
  while (i < texte.size()) {
    // Eight ASCII bytes at a time: long texts are mostly ASCII.
    while (i + 8 <= texte.size()) {
      std::uint64_t mot;
      std::memcpy(&mot, texte.data() + i, 8);
      // The mask keeps the top bit of each byte, so the result does not depend on byte order. On a
      // hit, the code below finds the exact position.
      if ((mot & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i == texte.size()) break;
    if (static_cast<unsigned char>(texte[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = longueur_sequence(texte, i);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

char32_t suivant(std::string_view texte, std::size_t& i) {
  const auto c = static_cast<unsigned char>(texte[i]);
  const std::size_t n = longueur_sequence(texte, i);
  if (n == 0) {
    ++i;
    return U'\uFFFD';
  }
  // The lead byte gives its low bits, then each continuation byte adds six. For E2 82 AC: 0x2,
  // then 0x82, then 0x20AC.
  char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(texte[i + k]) & 0x3F);
  i += n;
  return v;
}

std::size_t nombre_caracteres(std::string_view texte) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < texte.size(); ++n) suivant(texte, i);
  return n;
}

std::u32string decoder(std::string_view texte) {
  std::u32string sortie;
  // Each character takes at least one byte, so the byte count is an upper bound.
  sortie.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) sortie += suivant(texte, i);
  return sortie;
}

namespace {

// The bytes of the longest start of a well-formed sequence at i (at least 1): the part that
// one U+FFFD stands for.
std::size_t partie_maximale(std::string_view texte, std::size_t i) {
  const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(texte[k]); };
  const unsigned char c = octet(i);
  std::size_t attendus = 0;
  unsigned char bas = 0x80, haut = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    attendus = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    attendus = 2;
    if (c == 0xE0) bas = 0xA0;
    if (c == 0xED) haut = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    attendus = 3;
    if (c == 0xF0) bas = 0x90;
    if (c == 0xF4) haut = 0x8F;
  }
  std::size_t n = 1;
  while (n <= attendus && i + n < texte.size()) {
    const unsigned char s = octet(i + n);
    if (s < bas || s > haut) break;
    // Only the second byte has a narrowed range; later ones take the full 80 to BF. E2 82 41 gives
    // 2, leaving the 41 to be read as a letter, while ED A0 gives 1 because A0 is above 9F.
    bas = 0x80;
    haut = 0xBF;
    ++n;
  }
  return n;
}

}  // namespace

std::string remplacer_invalides(std::string_view texte) {
  std::size_t i = premier_octet_invalide(texte);
  if (i == std::string_view::npos) return std::string(texte);
  std::string sortie;
  // A single bad byte grows to three, so the spare room covers eight of them before the string
  // must reallocate.
  sortie.reserve(texte.size() + 16);
  sortie.append(texte.substr(0, i));
  while (i < texte.size()) {
    const std::size_t n = longueur_sequence(texte, i);
    if (n > 0) {
      sortie.append(texte.substr(i, n));
      i += n;
    } else {
      sortie.append("\xEF\xBF\xBD");
      i += partie_maximale(texte, i);
    }
  }
  return sortie;
}

void ajouter(std::string& sortie, char32_t c) {
  if (c < 0x80) {
    sortie += static_cast<char>(c);
  } else if (c < 0x800) {
    sortie += static_cast<char>(0xC0 | (c >> 6));
    sortie += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    sortie += static_cast<char>(0xE0 | (c >> 12));
    sortie += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    sortie += static_cast<char>(0xF0 | (c >> 18));
    sortie += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    sortie += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace zarn::utf8

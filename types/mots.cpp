#include "types/mots.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <unicode/utf8.h>

#include "types/texte.hpp"

namespace zarn {

namespace {

enum Classe : std::uint8_t { Separateur = 0, Lettre = 1, Liant = 2 };

// ASCII classes, so that the common bytes cost one look-up.
constexpr std::array<std::uint8_t, 128> CLASSES_ASCII = [] {
  std::array<std::uint8_t, 128> t{};
  for (int c = '0'; c <= '9'; ++c) t[c] = Lettre;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = Lettre;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = Lettre;
  t['\''] = Liant;
  t['-'] = Liant;
  return t;
}();

constexpr UChar32 APOSTROPHE_COURBE = 0x2019;

// Letters and digits below U+3000 (Latin, Greek, Cyrillic, Arabic, Indic scripts, punctuation),
// looked up once: asking Unicode's properties for every accented letter of a long text costs
// more than the whole ASCII part.
constexpr UChar32 LIMITE_TABLE = 0x3000;
const std::bitset<LIMITE_TABLE>& table_lettres() {
  static const std::bitset<LIMITE_TABLE> table = [] {
    std::bitset<LIMITE_TABLE> t;
    for (UChar32 c = 0; c < LIMITE_TABLE; ++c)
      t[static_cast<std::size_t>(c)] = alphanumerique(static_cast<char32_t>(c));
    return t;
  }();
  return table;
}

// The class of a character that is not ASCII; c < 0 for bytes that are not UTF-8.
std::uint8_t classe_non_ascii(UChar32 c) {
  if (c < 0) return Separateur;
  if (c == APOSTROPHE_COURBE) return Liant;
  if (c < LIMITE_TABLE) return table_lettres()[static_cast<std::size_t>(c)] ? Lettre : Separateur;
  return alphanumerique(static_cast<char32_t>(c)) ? Lettre : Separateur;
}

// Character by character from i to n: `dans_un_mot` tells whether the current run already
// holds a letter or digit (joiners alone make no word).
void compter_pas_a_pas(const std::uint8_t* octets, std::int64_t i, std::int64_t n, bool& dans_un_mot,
                       std::uint64_t& mots) {
  while (i < n) {
    std::uint8_t classe;
    if (octets[i] < 0x80) {
      classe = CLASSES_ASCII[octets[i]];
      ++i;
    } else {
      UChar32 c;
      U8_NEXT(octets, i, n, c);
      classe = classe_non_ascii(c);
    }
    // Without branches: the classes of a text alternate too often to be guessed.
    const bool lettre = classe == Lettre;
    mots += static_cast<std::uint64_t>(lettre && !dans_un_mot);
    dans_un_mot = lettre || (dans_un_mot && classe == Liant);
  }
}

// One bit per byte of a block of 64: letters and digits, joiners, bytes that are not ASCII.
struct Masques {
  std::uint64_t lettres = 0;
  std::uint64_t liants = 0;
  std::uint64_t hors_ascii = 0;
};

constexpr std::int64_t BLOC = 64;

Masques masques_ascii(const std::uint8_t* p) {
  Masques m;
#if defined(__SSE2__)
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const auto entre = [](__m128i x, char bas, char haut) {
      return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(bas - 1))),
                           _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(haut + 1))));
    };
    // Bytes above 0x7F are negative here, so no range below takes them.
    const __m128i lettre = _mm_or_si128(entre(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), entre(v, '0', '9'));
    const __m128i liant = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\'')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    const auto bits = [k](__m128i x) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(x))) << (16 * k);
    };
    m.lettres |= bits(lettre);
    m.liants |= bits(liant);
    m.hors_ascii |= bits(v);
  }
#else
  for (int k = 0; k < BLOC; ++k) {
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (p[k] >= 0x80)
      m.hors_ascii |= bit;
    else if (CLASSES_ASCII[p[k]] == Lettre)
      m.lettres |= bit;
    else if (CLASSES_ASCII[p[k]] == Liant)
      m.liants |= bit;
  }
#endif
  return m;
}

// Bytes debut..fin (fin - debut <= 4) of a block.
std::uint64_t bits_de(std::int64_t debut, std::int64_t fin) {
  return ((std::uint64_t{1} << (fin - debut)) - 1) << debut;
}

}  // namespace

// Blocks of 64 bytes: the class of every byte as bit masks (every byte of a character that is
// not ASCII takes that character's class, which changes no count), then the word starts of the
// block at once. The tail goes character by character.
std::uint64_t compter_mots(std::string_view texte) {
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto n = static_cast<std::int64_t>(texte.size());
  std::uint64_t mots = 0;
  bool dans_un_mot = false;
  // A character that runs over the end of a block: where it ends, and its class.
  std::int64_t suite_fin = 0;
  std::uint8_t suite_classe = Separateur;
  const std::bitset<LIMITE_TABLE>& lettres = table_lettres();
  std::int64_t b = 0;
  for (; b + BLOC <= n; b += BLOC) {
    Masques m = masques_ascii(octets + b);
    const auto marquer = [&](std::uint64_t bits, std::uint8_t classe) {
      if (classe == Lettre) m.lettres |= bits;
      if (classe == Liant) m.liants |= bits;
      m.hors_ascii &= ~bits;
    };
    if (suite_fin > b) marquer(bits_de(0, suite_fin - b), suite_classe);
    while (m.hors_ascii) {
      const std::int64_t i = b + std::countr_zero(m.hors_ascii);
      std::int64_t j = i;
      std::uint8_t classe;
      if (octets[i] >= 0xC2 && octets[i] <= 0xDF && i + 1 < n && (octets[i + 1] & 0xC0) == 0x80) {
        // Two bytes (accented Latin letters mostly): below U+0800, straight from the table.
        const auto c = static_cast<std::size_t>(((octets[i] & 0x1F) << 6) | (octets[i + 1] & 0x3F));
        classe = lettres[c] ? Lettre : Separateur;
        j = i + 2;
      } else {
        UChar32 c;
        U8_NEXT(octets, j, n, c);
        classe = classe_non_ascii(c);
      }
      marquer(bits_de(i - b, std::min(j, b + BLOC) - b), classe);
      if (j > b + BLOC) {
        suite_fin = j;
        suite_classe = classe;
      }
    }
    // In a word after a byte: a letter, or a joiner reached from a letter through joiners only.
    const std::uint64_t entree = dans_un_mot ? 1 : 0;
    const std::uint64_t graines = m.liants & ((m.lettres << 1) | entree);
    const std::uint64_t joints = ((graines + m.liants) ^ m.liants) & m.liants;
    const std::uint64_t dans = m.lettres | joints;
    mots += static_cast<std::uint64_t>(std::popcount(m.lettres & ~((dans << 1) | entree)));
    dans_un_mot = (dans >> 63) != 0;
  }
  // The rest of a character begun in the last block has that character's class: nothing to count.
  compter_pas_a_pas(octets, std::max(b, suite_fin), n, dans_un_mot, mots);
  return mots;
}

}  // namespace zarn

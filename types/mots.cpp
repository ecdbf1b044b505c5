#include "types/mots.hpp"

#include <array>
#include <bitset>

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
    for (UChar32 c = 0; c < LIMITE_TABLE; ++c) t[static_cast<std::size_t>(c)] = alphanumerique(static_cast<char32_t>(c));
    return t;
  }();
  return table;
}

}  // namespace

std::uint64_t compter_mots(std::string_view texte) {
  const auto& lettres = table_lettres();
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto n = static_cast<std::int64_t>(texte.size());
  std::uint64_t mots = 0;
  // Whether the current run already holds a letter or digit: joiners alone make no word.
  bool dans_un_mot = false;
  std::int64_t i = 0;
  while (i < n) {
    std::uint8_t classe;
    if (octets[i] < 0x80) {
      classe = CLASSES_ASCII[octets[i]];
      ++i;
    } else {
      UChar32 c;
      U8_NEXT(octets, i, n, c);
      if (c < 0)
        classe = Separateur;
      else if (c == APOSTROPHE_COURBE)
        classe = Liant;
      else if (c < LIMITE_TABLE)
        classe = lettres[static_cast<std::size_t>(c)] ? Lettre : Separateur;
      else
        classe = alphanumerique(static_cast<char32_t>(c)) ? Lettre : Separateur;
    }
    // Without branches: the classes of a text alternate too often to be guessed.
    const bool lettre = classe == Lettre;
    mots += static_cast<std::uint64_t>(lettre && !dans_un_mot);
    dans_un_mot = lettre || (dans_un_mot && classe == Liant);
  }
  return mots;
}

}  // namespace zarn

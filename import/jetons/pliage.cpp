/*
 * Folds, measures and shortens UTF-8 text one character at a time. aplatir_texte treats ASCII in
 * place, takes characters below U+3000 from a table filled once by aplatir_caractere, and calls
 * that same function directly for the rest, so the table changes the speed and not the result.
 * abreger builds on reduire_espaces and longueur, while mot_suivant walks the words of unfolded
 * text.
 */
#include "import/jetons/pliage.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>

#include "types/accents.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

constexpr std::string_view POINTS = "\u2026";

// A manuscript's names come from any European language: å and ÿ fold too, beside the common
// accents.
constexpr std::u32string_view ACCENTS_MANUSCRIT = U"àáâãäåçèéêëìíîïñòóôõöùúûüÿ";

// The fold of a character that is already lower case; an empty view keeps it.
std::string_view repli(char32_t c) {
  switch (c) {
    case U'`':
    case U'\u2018':
    case U'\u2019': return "'";
    case U'æ': return "ae";
    case U'œ': return "oe";
    default: return texte_sans_accent_parmi(c, ACCENTS_MANUSCRIT);
  }
}

void aplatir_caractere(char32_t c, std::string& sortie) {
  char32_t minuscules[3];
  // Lower-casing comes first, so repli needs small letters alone: É becomes é, then e. One
  // character may give several, as İ gives i and a combining dot, and each is folded in turn.
  const std::size_t n = minuscules_caractere(c, minuscules);
  for (std::size_t k = 0; k < n; ++k) {
    if (const std::string_view r = repli(minuscules[k]); !r.empty())
      sortie += r;
    else
      utf8::ajouter(sortie, minuscules[k]);
  }
}

// The folds of the characters below U+3000 worked out once (at most three characters of three
// bytes each): folding a long manuscript asks for the same accented letters again and again.
struct Repli {
  std::uint8_t taille = 0;
  std::array<char, 11> octets{};
};
constexpr char32_t LIMITE_TABLE = 0x3000;

const std::vector<Repli>& table_replis() {
  static const std::vector<Repli> table = [] {
    // Entries below 0x80 stay empty, as aplatir_texte answers ASCII bytes itself.
    std::vector<Repli> t(LIMITE_TABLE);
    std::string s;
    for (char32_t c = 0x80; c < LIMITE_TABLE; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      s.clear();
      aplatir_caractere(c, s);
      t[c].taille = static_cast<std::uint8_t>(s.size());
      s.copy(t[c].octets.data(), s.size());
    }
    return t;
  }();
  return table;
}

}  // namespace

bool blanc(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

bool majuscule(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z';
  return u_isUUppercase(static_cast<UChar32>(c));
}

bool lettre(char32_t c) {
  // Setting bit 0x20 turns A to Z into a to z, while the neighbours @ and [ become ` and {, just
  // outside the range.
  if (c < 0x80) return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

std::size_t longueur(std::string_view texte) {
  std::size_t n = 0;
  // Skips continuation bytes, which have the form 10xxxxxx: é takes two bytes and counts once.
  for (const char o : texte) n += (static_cast<unsigned char>(o) & 0xC0) != 0x80;
  return n;
}

std::string aplatir_texte(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  const std::vector<Repli>* table = nullptr;
  for (std::size_t i = 0; i < texte.size();) {
    const auto o = static_cast<unsigned char>(texte[i]);
    if (o < 0x80) {
      sortie += o >= 'A' && o <= 'Z' ? static_cast<char>(o + 32) : o == '`' ? '\'' : static_cast<char>(o);
      ++i;
      continue;
    }
    const char32_t c = utf8::suivant(texte, i);
    if (c < LIMITE_TABLE) {
      // Fetched at the first character that needs it, so pure ASCII text does not build the table.
      if (!table) table = &table_replis();
      const Repli& r = (*table)[c];
      sortie.append(r.octets.data(), r.taille);
    } else {
      aplatir_caractere(c, sortie);
    }
  }
  return sortie;
}

std::string reduire_espaces(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  bool espace = false;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    const auto o = static_cast<unsigned char>(texte[i]);
    const char32_t c = o < 0x80 ? (++i, o) : utf8::suivant(texte, i);
    if (blanc(c)) {
      // The blank is owed, not written: a leading run finds sortie empty, and a trailing run has
      // no word after it to write it.
      espace = !sortie.empty();
      continue;
    }
    if (espace) sortie += ' ';
    espace = false;
    sortie.append(texte.substr(debut, i - debut));
  }
  return sortie;
}

std::string abreger(std::string_view texte, std::size_t n) {
  std::string r = reduire_espaces(texte);
  if (longueur(r) <= n) return r;
  // One place is kept for the ellipsis: six characters with n = 5 leave four and the ellipsis.
  std::string coupe(premiers_caracteres(r, n == 0 ? 0 : n - 1));
  return coupe + std::string(POINTS);
}

std::optional<std::string> mot_suivant(std::string_view texte, std::size_t& position) {
  std::size_t debut = std::string_view::npos;
  while (position < texte.size()) {
    const std::size_t ici = position;
    if (alphanumerique(utf8::suivant(texte, position))) {
      if (debut == std::string_view::npos) debut = ici;
    } else if (debut != std::string_view::npos) {
      // The word stops before the character that cut it, but position is already past that
      // character, so the next call resumes after it.
      return std::string(texte.substr(debut, ici - debut));
    }
  }
  if (debut == std::string_view::npos) return std::nullopt;
  return std::string(texte.substr(debut));
}

}  // namespace zarn::manuscrit

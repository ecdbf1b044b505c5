#pragma once
// Shared text helpers: foldings for matching, field keys and cut texts. Lengths count
// characters (Unicode scalar values), never bytes. Bytes that are not UTF-8 are read as U+FFFD.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "types/utf8.hpp"

namespace zarn {

// Length-preserving fold for name search: the accented letters of a fixed table become their
// plain small letter, other letters and digits their first lower-case character, anything
// else one space. Nothing is trimmed or merged.
std::string normaliser_recherche(std::string_view texte);

// The stable key of a custom field's label: 1 to 40 ASCII characters, "champ" when nothing
// is left.
std::string cle_de_libelle(std::string_view libelle);

// White space collapsed to single spaces; beyond max characters, the first max followed by "…".
std::string texte_court(std::string_view texte, std::size_t max);

// "coeur", 0 gives "coeur.1".
std::string nom_numerote(std::string_view nom, std::uint64_t index);

// The shared fold for name matching: lower case, accents removed, œ æ ß expanded, every run
// of other characters one space, trimmed.
std::string plier_texte(std::string_view texte);

// The fold for keyword matching: each character lower-cased by itself (a final capital sigma
// gives the ordinary small sigma), a shorter table of accents removed, "-" "_" as "-", the
// apostrophe-like marks as "'", anything else not alphanumeric one space. Nothing is trimmed
// or merged, so words stay where they were.
std::string plier_mots_cles(std::string_view texte);

// Without the given ASCII blanks at either end (by default the six of C's isspace); a view into
// the input. For Unicode white space see retirer_blancs_unicode.
std::string_view rogner(std::string_view texte, std::string_view blancs = " \t\n\r\f\v");

// Unicode Alphabetic, or a number of category Nd, Nl or No: a letter or digit of a word.
bool alphanumerique(char32_t c);

// The runs of characters that `dans_mot` keeps, as separate words, in order.
template <class Predicat>
std::vector<std::string> decouper_mots(std::string_view texte, Predicat dans_mot) {
  std::vector<std::string> mots;
  std::string mot;
  for (std::size_t i = 0; i < texte.size();) {
    const std::size_t debut = i;
    const char32_t c = utf8::suivant(texte, i);
    if (dans_mot(c)) {
      mot.append(texte.substr(debut, i - debut));
    } else if (!mot.empty()) {
      mots.push_back(std::move(mot));
      mot.clear();
    }
  }
  if (!mot.empty()) mots.push_back(std::move(mot));
  return mots;
}

// The words of a text: the maximal runs of letters and digits (alphanumerique); apostrophes,
// hyphens and everything else separate them.
inline std::vector<std::string> mots_alphanumeriques(std::string_view texte) {
  return decouper_mots(texte, [](char32_t c) { return alphanumerique(c); });
}

// The first n characters, not trimmed, without an ellipsis; a view into the input. A byte that
// is not UTF-8 counts as one character.
std::string_view premiers_caracteres(std::string_view texte, std::size_t n);

// Trimmed; beyond n characters, the first n - 1 followed by "…" (so n characters in all).
std::string couper_texte(std::string_view texte, std::size_t n);

// Without the control characters (U+0000 to U+001F, U+007F to U+009F) but tab and line feed. Bytes
// that are not UTF-8 are kept as they are.
std::string sans_controles(std::string_view texte);

// The pieces with the separator between each two of them.
template <class Morceaux>
std::string joindre(const Morceaux& morceaux, std::string_view separateur) {
  std::string s;
  bool premier = true;
  for (const auto& m : morceaux) {
    if (!premier) s += separateur;
    s += m;
    premier = false;
  }
  return s;
}

}  // namespace zarn

#pragma once
// An accented Latin letter's plain letter, for the program's folds. Each fold names the letters
// it folds, beside it with its reason: a fold's results are stored or compared with texts folded
// before, so its set of letters is part of what it promises and never grows by itself.
#include <string_view>

namespace zarn {

// The first character of the canonical decomposition (é gives e, Ü gives U, ō gives o); the
// character itself when it has none.
char32_t sans_accent(char32_t c);

// sans_accent(c) when c is one of `lettres`, 0 otherwise.
inline char32_t sans_accent_parmi(char32_t c, std::u32string_view lettres) {
  return lettres.find(c) == std::u32string_view::npos ? 0 : sans_accent(c);
}

// The same as a one-letter text, empty when c is not one of `lettres` (small letters only).
std::string_view texte_sans_accent_parmi(char32_t c, std::u32string_view lettres);

// The 24 accented small letters of French, Spanish, Portuguese and German words: the folds that
// match words as the author would type them without accents take these.
inline constexpr std::u32string_view ACCENTS_COURANTS = U"àáâãäçèéêëìíîïñòóôõöùúûü";

}  // namespace zarn

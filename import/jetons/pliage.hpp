#pragma once
// The small text tools of the manuscript analysis. `aplatir_texte` is the analysis's own fold:
// one character at a time, lower case and a short table of accents, every other character kept
// (punctuation, ß, white space), so offsets of words stay meaningful. It is not `plier_texte`,
// the shared fold for name matching, which also drops punctuation and joins words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::manuscrit {

// Each character lower-cased by itself (full mapping, no context), then à-å ç è-ë ì-ï ñ ò-ö ù-ü
// ÿ as their plain letter, æ œ as two letters, ` ‘ ’ as '. Neither trimmed nor collapsed.
std::string aplatir_texte(std::string_view texte);

// The words (runs of characters that are not Unicode White_Space) joined by one space.
std::string reduire_espaces(std::string_view texte);

// `reduire_espaces`, then beyond n characters the first n - 1 followed by "…" (n characters in
// all). n is at least 1.
std::string abreger(std::string_view texte, std::size_t n);

// The iterator over the words of a text: runs of letters and digits (everything else cuts),
// not folded. Gives the next word from `position` and moves it past; nothing at the end.
std::optional<std::string> mot_suivant(std::string_view texte, std::size_t& position);

// True for the Unicode White_Space characters (ASCII answered without a table look-up).
bool blanc(char32_t c);

// True when the character has the Unicode Uppercase property (A to Z among ASCII).
bool majuscule(char32_t c);

// True for a letter: an ASCII letter or a character with the Unicode Alphabetic property.
bool lettre(char32_t c);

// The number of characters of well-formed UTF-8 text.
std::size_t longueur(std::string_view texte);

}  // namespace zarn::manuscrit

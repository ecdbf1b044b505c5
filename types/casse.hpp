#pragma once
// The Unicode steps that lenient readers share: trimming white space in the Unicode sense, full
// lower-casing (root locale, so È becomes è and İ becomes i + U+0307), and NFKD.
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

// The text without Unicode White_Space at either end; a view into the input.
std::string_view retirer_blancs_unicode(std::string_view texte);
// True when the text holds nothing but Unicode White_Space (or nothing at all).
inline bool que_des_blancs(std::string_view texte) { return retirer_blancs_unicode(texte).empty(); }
// The full lower-case mapping of one character by itself (no context rule): one to three
// characters written into `sortie`, their number returned.
std::size_t minuscules_caractere(char32_t c, char32_t (&sortie)[3]);
// A text field as stored: trimmed of Unicode white space, then cut to its first n characters
// (no mark added, no second trim).
std::string nettoyer_champ(std::string_view texte, std::size_t n);
// Full Unicode lower-casing of UTF-8 text; invalid bytes become U+FFFD.
std::string minuscules_unicode(std::string_view texte);
// Full Unicode upper-casing of UTF-8 text (root locale, so ß becomes SS); invalid bytes become
// U+FFFD.
std::string majuscules_unicode(std::string_view texte);
// Unicode White_Space (spaces, tabs, line breaks, no-break and the other space characters).
bool blanc_unicode(char32_t c);
// Compatibility decomposition (NFKD) of UTF-8 text; invalid bytes become U+FFFD.
std::string normaliser_nfkd(std::string_view texte);

}  // namespace zarn

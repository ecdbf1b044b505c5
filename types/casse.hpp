#pragma once
// The two Unicode steps that lenient readers of the vocabulary share: trimming white space in the
// Unicode sense, and full lower-casing (root locale, so È becomes è and İ becomes i + U+0307).
#include <string>
#include <string_view>

namespace zarn {

// The text without Unicode White_Space at either end; a view into the input.
std::string_view retirer_blancs_unicode(std::string_view texte);
// The full lower case of one character alone (no context): one to three characters.
std::u32string minuscules_caractere(char32_t c);
// Full Unicode lower-casing of UTF-8 text; invalid bytes become U+FFFD.
std::string minuscules_unicode(std::string_view texte);

}  // namespace zarn

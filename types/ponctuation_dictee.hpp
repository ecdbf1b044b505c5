#pragma once
// Spoken punctuation: dictated words such as "virgule" or "à la ligne" become the signs they
// name, in the author's language, with the spaces and capitals around them tidied. Both
// dictation engines (built-in and cloud) pass their text through it.
#include <string>
#include <string_view>

namespace zarn {

// `langue`: its first two bytes choose the table when they are exactly "en", "es", "pt", "de" or
// "it" ("en-US" is English, "EN" is not); anything else is French, with its space before ? ! : ;.
// White space between words becomes one space; the first word is never capitalised.
std::string appliquer_ponctuation_dictee(std::string_view texte, std::string_view langue);

}  // namespace zarn

#pragma once
// Small text helpers of the model routes: Unicode white-space trimming and UTF-8 checks.
#include <string>
#include <string_view>

namespace zarn {

// Trims Unicode White_Space (ASCII blanks, NEL, NBSP, the U+2000 block, ideographic space...).
std::string_view rogner(std::string_view texte);
bool utf8_valide(std::string_view texte);

}  // namespace zarn

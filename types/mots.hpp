#pragma once
// The word count shared by the scene list, the scene text save and the campaign.
#include <cstdint>
#include <string_view>

namespace zarn {

// Maximal runs of letters, digits and the joiners ' ’ - that hold at least one letter or digit:
// "l'homme", "porte-monnaie" and "12" are one word, a lone "-" is none, "12 000" is two. One
// pass over the UTF-8 bytes, no allocation; a byte that is not UTF-8 separates words.
std::uint64_t compter_mots(std::string_view texte);

}  // namespace zarn

#pragma once
// Matching the author's names, titles and years: folded words, a comparison key, an edit
// distance that counts a swap of two neighbours as one, and the first year in a free answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::univers {

// The words of the text folded by normaliser_recherche, in order.
std::vector<std::string> mots_normalises(std::string_view texte);

// Those words joined by single spaces; empty when the text has no letter or digit.
std::string cle_normalisee(std::string_view texte);

// Optimal string alignment distance over characters (no character edited twice).
std::size_t distance_edition(std::string_view a, std::string_view b);
// The same on decoded characters, stopping as soon as it must exceed `borne`: then some value
// above `borne`.
std::size_t distance_bornee(std::u32string_view a, std::u32string_view b, std::size_t borne);

// The first run of ASCII digits, negative after "-" or U+2212; none when there is no digit or
// the run does not fit 64 bits.
std::optional<std::int64_t> premier_nombre(std::string_view texte);

}  // namespace zarn::univers

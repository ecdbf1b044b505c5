#pragma once
// The author's day as the interface sends it (AAAA-MM-JJ): its number, for distances between
// days, and the key under which it is stored. The server never reads the clock for these days,
// and day numbers never go back into text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// Days since 1970-01-01 in the proleptic Gregorian calendar (1969-12-31 is -1). Lenient: the text
// is trimmed, the year and the month may carry a "+" and any number of digits, only the two bytes
// after the second "-" make the day, and what follows them is ignored. Month 1..12 and day 1..31
// (a day past the month's end rolls into the next month). Nothing for any other text, and for a
// year so large that the count leaves 64 bits.
std::optional<std::int64_t> jour_depuis_date(std::string_view texte);

// The stored key of a day text that passed jour_depuis_date: its first ten bytes once trimmed
// (so "2024-03-05T08:00" is keyed "2024-03-05"), or the whole trimmed text when it is shorter or
// when the tenth byte ends inside a character. "2024-3-05" stays whole: the same day sent in two
// forms is kept under two keys.
std::string cle_jour(std::string_view texte);

}  // namespace zarn

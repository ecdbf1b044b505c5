#pragma once
// A deterministic French manuscript of a given number of words, for the analysis's measurements
// and tests: chapter headings, scene breaks, dialogue lines opened by a dash, characters and
// places that recur, dated events and a few world rules. The same paragraphs as plain text, as a
// word processor's document and as an e-book.
#include <cstddef>
#include <string>

namespace zarn::bench {

// Exactly `mots` words (runs of characters without white space) of headings and prose; the "#"
// before a heading of the plain text and the "* * *" of a scene break are not counted.
std::string manuscrit_txt(std::size_t mots);
std::string manuscrit_docx(std::size_t mots);
// One document per chapter.
std::string manuscrit_epub(std::size_t mots);

// A plain text of `phrases` short sentences, each naming one character in the middle of it,
// written in turn in `graphies` different letter cases of one long name (at most 2^20 of them):
// with 1, the same bytes with a single spelling. The sizes do not depend on `graphies`.
std::string manuscrit_graphies_txt(std::size_t phrases, std::size_t graphies);

}  // namespace zarn::bench

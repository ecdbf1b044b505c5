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

}  // namespace zarn::bench

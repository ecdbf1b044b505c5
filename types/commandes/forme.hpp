#pragma once
// The folded "command form" of a text and the word test used by the suggestion.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// Words that never count in a sentence.
inline constexpr std::array<std::string_view, 40> MOTS_VIDES{
    "le",  "la", "les", "un", "une", "des", "de", "du",  "d",   "l",    "a",   "au", "aux", "et",
    "ou",  "en", "mon", "ma", "mes", "ton", "ta", "tes", "son", "sa",   "ses", "ce", "cet", "cette",
    "the", "an", "my",  "of", "to",  "in",  "je", "tu",  "il",  "elle", "moi", "stp"};

// Lower case, common accents dropped, only letters, digits and hyphens, single spaces.
std::string normaliser_commande(std::string_view texte);

// True when the word equals a white-space separated piece of the text, or, both having at
// least 4 bytes, one starts with the other.
bool contient_mot(std::string_view mot, std::string_view texte);

// The same test against one piece already cut out.
bool mot_convient(std::string_view mot, std::string_view piece);

// The pieces of a text split at runs of Unicode white space.
std::vector<std::string_view> pieces(std::string_view texte);

// The words that count in a sentence: pieces of its command form of at least 2 bytes that are
// not empty words, in order, repeats kept.
std::vector<std::string> mots_phrase(std::string_view phrase);

}  // namespace zarn

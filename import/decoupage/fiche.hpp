#pragma once
// The lines of an author's notes that describe one character, place or object:
// "- Jean (le Loup, Jeannot) : chef de la meute". Also the speaker lines of a script
// ("MARA : Viens !"), which have the same shape.
#include <string>
#include <string_view>
#include <vector>

#include <optional>

namespace zarn::manuscrit {

struct LigneFiche {
  std::string nom;          // 1 to 4 words, at most 40 characters, starting with a capital
  std::string description;  // what follows the separator, trimmed, never empty
  std::string alias;        // what stood in parentheses after the name, trimmed

  bool operator==(const LigneFiche&) const = default;
};

// Nothing when the line is not a note line: no ":", " — " or " – " separator, an empty side,
// or a name that does not look like one.
std::optional<LigneFiche> lire_ligne_fiche(std::string_view ligne);

// The aliases of the text in parentheses, cut at "," ";" "/", each without a leading "alias"
// and " :", in order; pieces that are empty or of 30 characters or more are left out.
std::vector<std::string> alias_de_fiche(std::string_view alias);

}  // namespace zarn::manuscrit

#pragma once
// A text built line by line within a number of characters (Unicode scalar values). Every section
// of the agent's context writes through it: a line that does not fit is dropped whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn {

struct TexteBorne {
  std::string texte;
  std::size_t utilises = 0;  // characters kept so far, one more per line for its newline
  std::size_t limite = 0;
};

// `limite` minus `utilises`, or 0 when the text is already past its limit.
inline std::size_t reste(const TexteBorne& borne) {
  return borne.limite > borne.utilises ? borne.limite - borne.utilises : 0;
}

// Appends the line and a newline when its characters plus one fit in what is left.
bool ajouter_ligne_bornee(TexteBorne& borne, std::string_view ligne);

// Same, and the running total of the whole text must also stay within `plafond`.
bool ajouter_ligne_plafonnee(TexteBorne& borne, std::string_view ligne, std::size_t plafond);

}  // namespace zarn

#pragma once
// Readable test failures for a reader's result: the text (cut when long), or the code's key.
#include <ostream>

#include "import/lecture/code.hpp"

namespace zarn {

inline void PrintTo(const TexteLu& lu, std::ostream* os) {
  if (!lu) {
    *os << "code " << cle(lu.error());
    return;
  }
  constexpr std::size_t montre = 300;
  *os << '"' << lu->substr(0, montre)
      << (lu->size() > montre ? "\"… (" + std::to_string(lu->size()) + " octets)" : "\"");
}

}  // namespace zarn

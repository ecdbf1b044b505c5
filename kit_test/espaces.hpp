#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarn::test {

// Every no-break space (U+00A0, U+202F) as an ordinary one: a text built by joined pieces and the
// sentence a test waits for read alike whichever space French punctuation was given.
inline std::string espaces_ordinaires(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte.substr(i, 2) == "\u00a0") {
      sortie += ' ';
      i += 1;
    } else if (texte.substr(i, 3) == "\u202f") {
      sortie += ' ';
      i += 2;
    } else {
      sortie += texte[i];
    }
  }
  return sortie;
}

inline std::vector<std::string> espaces_ordinaires(const std::vector<std::string>& textes) {
  std::vector<std::string> sortie;
  for (const auto& t : textes) sortie.push_back(espaces_ordinaires(t));
  return sortie;
}

}  // namespace zarn::test

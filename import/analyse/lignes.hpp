#pragma once
// The lines of a text as the analysis driver reads them: cut at line feeds, a carriage return
// before one dropped, and no empty line after a last line feed (unlike the splitter's lines).
#include <algorithm>
#include <string_view>

#include "import/lecture/veille.hpp"

namespace zarn::manuscrit {

// Calls f on each line, telling the watch the bytes gone through; false when it stopped.
template <class F>
bool pour_chaque_ligne(std::string_view texte, const Veille& veille, F f) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    const std::size_t lf = std::min(texte.find('\n', debut), texte.size());
    std::string_view ligne = texte.substr(debut, lf - debut);
    if (ligne.ends_with('\r')) ligne.remove_suffix(1);
    if (!veille.avancer(lf + 1 - debut)) return false;
    f(ligne);
    debut = lf + 1;
  }
  return true;
}

}  // namespace zarn::manuscrit

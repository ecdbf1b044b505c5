#pragma once
// An SVG picture of a few kilobytes that makes the browser build millions of elements: nested
// groups, each drawing the previous one `par_niveau` times through use. Thirty levels of two give
// 2^30 copies.
#include <string>

namespace zarn::test {

inline std::string svg_eventail(int niveaux = 30, int par_niveau = 2) {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><defs><rect id="n0" width="1" height="1"/>)";
  for (int i = 1; i <= niveaux; ++i) {
    svg += "<g id=\"n" + std::to_string(i) + "\">";
    for (int j = 0; j < par_niveau; ++j) svg += "<use href=\"#n" + std::to_string(i - 1) + "\"/>";
    svg += "</g>";
  }
  return svg + "</defs><use href=\"#n" + std::to_string(niveaux) + "\"/></svg>";
}

}  // namespace zarn::test

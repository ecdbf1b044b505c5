#pragma once
// SVG pictures whose style sheet reaches `adresse` only once its pieces are joined: `@import` or
// `url(` cut by a comment, a CDATA section or a processing instruction, a font's address likewise.
// No piece alone names anything outside; the sheet as a browser reads it does. Each draws a square.
#include <string>
#include <vector>

namespace zarn::test {

struct SvgCoupe {
  const char* nom;
  std::string svg;
};

inline std::vector<SvgCoupe> svg_references_coupees(const std::string& adresse) {
  const std::string debut = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><style>)";
  const std::string fin = R"(</style><text y="9">a</text><rect width="5" height="5"/></svg>)";
  return {
      {"@import coupé par un commentaire", debut + "@im<!-- -->port \"" + adresse + "/import-commentaire.css\";" + fin},
      {"@import coupé par une section CDATA",
       debut + "@imp<![CDATA[ort url(" + adresse + "/import-cdata.css);]]>" + fin},
      {"@import coupé par une instruction", debut + "@<?x y?>import '" + adresse + "/import-instruction.css';" + fin},
      {"url( coupé par un commentaire", debut + "svg{background:ur<!---->l('" + adresse + "/fond.png')}" + fin},
      {"url( coupé par une section CDATA",
       debut + "svg{cursor:u<![CDATA[rl(" + adresse + "/curseur.png),auto}]]>" + fin},
      {"url( coupé par une instruction", debut + "rect{fill:url<?z?>(" + adresse + "/motif.svg#m)}" + fin},
      {"@font-face dont l'url est coupée",
       debut + "@font-face{font-family:f;src:u<!-- -->rl(" + adresse + "/police.woff2)}text{font-family:f}" + fin},
  };
}

}  // namespace zarn::test

#pragma once
// SVG pictures that once ended the studio's process where it read them (a copy through `use` whose
// link leads nowhere, given a pattern or a marker on its own attributes, through a group or a
// style sheet), and others of their kind. Every way a picture comes in must take them and go on.
#include <string>
#include <vector>

namespace zarn::test {

struct SvgPlantage {
  const char* nom;
  std::string svg;
};

inline std::vector<SvgPlantage> svg_plantages() {
  const std::string motif = R"s(<defs><pattern id="p" width="1" height="1"><rect width="1" height="1"/></pattern>)s"
                            R"s(<marker id="m"><circle r="1"/></marker></defs>)s";
  const std::string debut = R"s(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)s";
  return {
      {"use sans cible peint d'un motif", debut + motif + R"s(<use fill="url(#p)"/></svg>)s"},
      {"use vers un autre fichier dans un groupe hachuré",
       debut + motif + R"s(<g fill="url(#p)"><use href="icones.svg#foret"/></g></svg>)s"},
      {"use sans cible marqué", debut + motif + R"s(<use marker-start="url(#m)" href="#absent"/></svg>)s"},
      {"use sans cible peint par une feuille",
       debut + motif + R"s(<style>use{stroke:url(#p);marker:url(#m)}</style><use/></svg>)s"},
      {"use vers un use sans cible", debut + motif + R"s(<use id="a" fill="url(#p)"/><use href="#a"/></svg>)s"},
  };
}

}  // namespace zarn::test

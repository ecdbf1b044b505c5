#pragma once
// SVG pictures whose drawing costs far more than their bytes say, each made at any size: markers
// whose paths place further markers, clip paths applied through clip paths, heavy copies, patterns
// and filters over the whole picture, a raster picture carried inside; and a drawn map as a real
// one is, which must stay accepted.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "types/base64.hpp"

namespace zarn::test {

inline const std::string DEBUT_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1200" width="1600" height="1200">)";

// Path data of `sommets` vertices, a zigzag within a 40-unit square.
inline std::string zigzag(int sommets) {
  std::string d = "M0 0";
  for (int i = 1; i < sommets; ++i) d += i % 2 ? "l4 9" : "l4-9";
  return d;
}

// `niveaux` markers, each drawing a path of `sommets` vertices that places the one below at every
// vertex, and a path that places the last: sommets^(niveaux+1) circles. Four levels of 100:
// 10^10 in some 4 KB.
inline std::string svg_marqueurs_en_chaine(int niveaux = 4, int sommets = 100) {
  std::string svg = DEBUT_SVG + R"(<defs><marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker>)";
  for (int i = 1; i <= niveaux; ++i)
    svg += "<marker id=\"m" + std::to_string(i) + R"(" markerWidth="40" markerHeight="40"><path d=")" +
           zigzag(sommets) + "\" fill=\"none\" stroke=\"#000\" marker-mid=\"url(#m" + std::to_string(i - 1) +
           ")\"/></marker>";
  return svg + "</defs><path d=\"" + zigzag(sommets) + "\" fill=\"none\" stroke=\"#000\" marker-mid=\"url(#m" +
         std::to_string(niveaux) + ")\"/></svg>";
}

// `niveaux` clip paths of `par_niveau` rects, each rect clipped by the clip path below:
// par_niveau^niveaux clips applied.
inline std::string svg_decoupes_imbriquees(int niveaux = 6, int par_niveau = 10) {
  std::string svg = DEBUT_SVG + R"(<defs><clipPath id="c0"><rect width="800" height="600"/></clipPath>)";
  for (int i = 1; i <= niveaux; ++i) {
    svg += "<clipPath id=\"c" + std::to_string(i) + "\">";
    for (int j = 0; j < par_niveau; ++j)
      svg += "<rect x=\"" + std::to_string(j) + "\" width=\"700\" height=\"500\" clip-path=\"url(#c" +
             std::to_string(i - 1) + ")\"/>";
    svg += "</clipPath>";
  }
  return svg + "</defs><rect width=\"1600\" height=\"1200\" clip-path=\"url(#c" + std::to_string(niveaux) +
         ")\"/></svg>";
}

// `n` small rects scattered over the picture.
inline std::string svg_rectangles(int n) {
  std::string svg = DEBUT_SVG;
  for (int i = 0; i < n; ++i)
    svg += "<rect x=\"" + std::to_string(i % 1600) + "\" y=\"" + std::to_string(i * 7 % 1200) +
           R"(" width="3" height="3" fill="#a53"/>)";
  return svg + "</svg>";
}

// One element of defs drawn `copies` times through use.
inline std::string svg_copies(const std::string& modele, int copies) {
  std::string svg = DEBUT_SVG + "<defs>" + modele + "</defs>";
  for (int i = 0; i < copies; ++i) svg += "<use href=\"#m\" y=\"" + std::to_string(i % 1200) + "\"/>";
  return svg + "</svg>";
}

// A path of `segments` segments across the picture, copied `copies` times.
inline std::string svg_chemin_copie(int segments, int copies) {
  std::string d = "M0 0";
  for (int i = 0; i < segments; ++i) d += "L" + std::to_string(i * 7 % 1600) + " " + std::to_string(i * 13 % 1200);
  return svg_copies(R"(<path id="m" fill="none" stroke="#000" d=")" + d + "\"/>", copies);
}

// A text of `caracteres` characters, copied `copies` times.
inline std::string svg_texte_copie(int caracteres, int copies) {
  std::string texte;
  for (int i = 0; i < caracteres; ++i) texte += static_cast<char>(i % 11 == 10 ? ' ' : 'a' + i % 11);
  return svg_copies(R"(<text id="m" font-size="3">)" + texte + "</text>", copies);
}

// A style sheet of `declarations` rules in a group, copied `copies` times.
inline std::string svg_feuille_copiee(int declarations, int copies) {
  std::string feuille;
  for (int i = 0; i < declarations; ++i) feuille += ".c" + std::to_string(i) + "{fill:#a53}";
  return svg_copies(R"(<g id="m"><style>)" + feuille + R"(</style><rect class="c1" width="2" height="2"/></g>)",
                    copies);
}

// `n` rects as large as the picture, each filled with a pattern whose tile is as large.
inline std::string svg_motifs(int n) {
  std::string svg = DEBUT_SVG + R"(<defs><pattern id="p" width="1600" height="1200" patternUnits="userSpaceOnUse">)"
                                R"(<circle r="500" cx="800" cy="600"/></pattern></defs>)";
  for (int i = 0; i < n; ++i)
    svg += "<rect x=\"" + std::to_string(i % 7) + R"s(" width="1600" height="1200" fill="url(#p)"/>)s";
  return svg + "</svg>";
}

// `n` rects as large as the picture, each blurred.
inline std::string svg_filtres(int n) {
  std::string svg = DEBUT_SVG + R"(<defs><filter id="f"><feGaussianBlur stdDeviation="5"/></filter></defs>)";
  for (int i = 0; i < n; ++i)
    svg += "<rect x=\"" + std::to_string(i % 7) + R"s(" width="1600" height="1200" fill="#a53" filter="url(#f)"/>)s";
  return svg + "</svg>";
}

// The first bytes of a PNG of `cote` x `cote` pixels: enough for its size to be read, as a
// decompression bomb's are.
inline std::string entete_png(std::uint32_t cote) {
  std::string o("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (int octet = 3; octet >= 0; --octet) o += static_cast<char>(cote >> (8 * octet) & 0xFF);
  for (int octet = 3; octet >= 0; --octet) o += static_cast<char>(cote >> (8 * octet) & 0xFF);
  return o + std::string("\x08\x00\x00\x00\x00\x00\x00\x00\x00", 9);
}

// A PNG of `cote` x `cote` pixels carried inside the picture.
inline std::string svg_image_incorporee(std::uint32_t cote) {
  return DEBUT_SVG + R"(<image width="1600" height="1200" href="data:image/png;base64,)" +
         base64_standard(entete_png(cote)) + "\"/></svg>";
}

// A drawn map as an author makes one: a traced coastline of `points` points, `lieux` places with
// their labels, a forest of `arbres` relief symbols through use, a hatched marsh, a shaded hill.
inline std::string svg_carte_dessinee(int points = 100'000, int lieux = 2'000, int arbres = 2'000) {
  std::string svg = DEBUT_SVG +
                    R"(<defs><symbol id="arbre"><g><path d="M0 8L4 0L8 8z"/><circle r="1" cx="4" cy="9"/>)"
                    R"(<circle r="2" cx="4" cy="3"/></g></symbol>)"
                    R"(<pattern id="marais" width="8" height="8" patternUnits="userSpaceOnUse">)"
                    R"(<path d="M0 4h8" stroke="#365"/></pattern>)"
                    R"(<filter id="ombre"><feGaussianBlur stdDeviation="3"/></filter></defs>)"
                    R"(<rect width="1600" height="1200" fill="#9cf"/><path fill="#dc9" stroke="#542" d="M800 100)";
  for (int i = 0; i < points; ++i) {
    const int angle = i % 3600;
    svg += "L" + std::to_string(800 + (500 + i % 37) * (angle < 1800 ? 1 : -1) * (angle % 900) / 900) + "." +
           std::to_string(i % 10) + " " + std::to_string(100 + (angle % 1800) * 1000 / 1800) + "." +
           std::to_string(i % 7);
  }
  svg += R"s(z"/><path d="M300 800h200v100h-200z" fill="url(#marais)"/>)s"
         R"s(<circle cx="900" cy="500" r="120" fill="#ba8" filter="url(#ombre)"/>)s";
  for (int i = 0; i < arbres; ++i)
    svg += "<use href=\"#arbre\" x=\"" + std::to_string(200 + i * 37 % 1200) + "\" y=\"" +
           std::to_string(200 + i * 53 % 800) + "\" width=\"8\" height=\"9\"/>";
  for (int i = 0; i < lieux; ++i) {
    const std::string x = std::to_string(150 + i * 71 % 1300);
    const std::string y = std::to_string(150 + i * 43 % 900);
    svg += "<circle cx=\"" + x + "\" cy=\"" + y + "\" r=\"3\" fill=\"#300\"/><text x=\"" + x + "\" y=\"" + y +
           "\" font-size=\"9\">Bourg " + std::to_string(i) + "</text>";
  }
  return svg + "</svg>";
}

// A harmless map that says it is large: 4096 by 3072, four groups of 330 triangles, each group
// with its shadow and a soft glow (some 77 KB). Whole at its size it costs more than the renderer's
// CPU bound; at a map's working size, a few seconds; a tile of it at any scale, a second or two.
inline std::string svg_carte_filtree() {
  std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="4096" height="3072" viewBox="0 0 4096 3072"><defs>)";
  for (int k = 0; k < 4; ++k)
    svg += "<filter id=\"f" + std::to_string(k) + R"("><feGaussianBlur in="SourceAlpha" stdDeviation=")" +
           std::to_string(6 + 2 * k) +
           R"("/><feOffset dx="6" dy="6" result="o"/><feGaussianBlur in="SourceGraphic" stdDeviation="3" result="g"/>)"
           R"(<feComposite in="g" in2="SourceGraphic" operator="arithmetic" k1="0" k2="0.5" k3="0.5" k4="0")"
           R"( result="d"/><feMerge><feMergeNode in="o"/><feMergeNode in="d"/></feMerge></filter>)";
  svg += R"(</defs><rect width="4096" height="3072" fill="#cde"/>)";
  std::uint32_t hasard = 1;
  const auto tirer = [&](int n) {
    hasard = hasard * 1664525u + 1013904223u;
    return static_cast<int>((hasard >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int k = 0; k < 4; ++k) {
    svg += "<g filter=\"url(#f" + std::to_string(k) + ")\">";
    for (int i = 0; i < 330; ++i) {
      svg += "<path d=\"M" + std::to_string(tirer(4096)) + " " + std::to_string(tirer(3072)) + " l" +
             std::to_string(tirer(600) - 300) + " " + std::to_string(tirer(600) - 300) + " l" +
             std::to_string(tirer(600) - 300) + " " + std::to_string(tirer(600) - 300) + " z\" fill=\"#";
      char couleur[8];
      std::snprintf(couleur, sizeof couleur, "%06x", static_cast<unsigned>(tirer(0xffffff)));
      svg += std::string(couleur) + "\"/>";
    }
    svg += "</g>";
  }
  return svg + "</svg>";
}

// A few hundred bytes that say 4096 by 4096 and fill it with noise: drawn whole, a 4096² raster.
inline std::string svg_turbulence() {
  return R"s(<svg xmlns="http://www.w3.org/2000/svg" width="4096" height="4096"><filter id="t" x="0" y="0" )s"
         R"s(width="1" height="1"><feTurbulence baseFrequency="0.01" numOctaves="8" seed="7"/></filter>)s"
         R"s(<rect width="4096" height="4096" filter="url(#t)"/><circle cx="2048" cy="2048" r="900" )s"
         R"s(fill="none" stroke="#fff" stroke-width="40"/></svg>)s";
}

// Named pictures that take a browser gigabytes to draw, or much longer than a page may wait.
struct SvgCouteux {
  const char* nom;
  std::string svg;
};

inline std::vector<SvgCouteux> svg_couteux() {
  return {
      {"marqueurs en chaîne", svg_marqueurs_en_chaine()},
      {"découpes imbriquées", svg_decoupes_imbriquees()},
      {"chemin de 20 000 segments copié 1 000 fois", svg_chemin_copie(20'000, 1'000)},
      {"texte de 20 000 caractères copié 1 000 fois", svg_texte_copie(20'000, 1'000)},
      {"feuille de 20 000 règles copiée 1 000 fois", svg_feuille_copiee(20'000, 1'000)},
      {"100 motifs grands comme l'image", svg_motifs(100)},
      {"100 filtres grands comme l'image", svg_filtres(100)},
      {"PNG de 16 000 pixels de côté incorporé", svg_image_incorporee(16'000)},
  };
}

}  // namespace zarn::test

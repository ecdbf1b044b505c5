// What an SVG picture costs the page that draws it: every way a small file makes the browser build
// or paint without end is refused with its reason, whichever syntax carries it (an attribute, a
// style, a sheet, an inherited property, an animation, a copy), while a real drawn map stays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "types/base64.hpp"
#include "types/geometrie_svg.hpp"
#include "types/image_svg.hpp"

namespace zarn {
namespace {

using test::DEBUT_SVG;
using test::zigzag;

struct Cas {
  const char* nom;
  std::string svg;
  std::optional<RefusSvg> refus;
};

void verifier(const std::vector<Cas>& cas, std::uint64_t budget = COUT_SVG_MAX) {
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto r = assainir_svg_motive(c.svg, budget);
    if (c.refus)
      EXPECT_EQ(r, tl::unexpected(*c.refus));
    else
      EXPECT_TRUE(r.has_value()) << phrase_refus_svg(r.error());
  }
}

// A marker of one circle, and a path of `sommets` vertices placing it through `reglage`.
std::string marqueurs(int sommets, const std::string& reglage, const std::string& feuille = "") {
  return DEBUT_SVG + "<style>" + feuille +
         R"(</style><defs><marker id="m" markerWidth="4" markerHeight="4">)"
         R"(<circle r="1"/></marker></defs><path d=")" +
         zigzag(sommets) + "\" " + reglage + "/></svg>";
}

TEST(CoutSvg, CeQuiCouteDesGigaoctetsEstRefuseAvecSaRaison) {
  std::vector<Cas> cas;
  for (const auto& c : test::svg_couteux()) cas.push_back({c.nom, c.svg, c.refus});
  // The marker chain of some 4 KB, as it was found, and one level less: still far past.
  const std::string chaine = test::svg_marqueurs_en_chaine();
  EXPECT_LT(chaine.size(), 5'000u);
  cas.push_back({"marqueurs sur trois niveaux", test::svg_marqueurs_en_chaine(3), RefusSvg::TropDeMarqueurs});
  cas.push_back({"découpes sur cinq niveaux", test::svg_decoupes_imbriquees(5), RefusSvg::TropDEffets});
  // 199,990 rects: refused from their count, before any parsing.
  cas.push_back({"199 990 rectangles", test::svg_rectangles(199'990), RefusSvg::TropDElements});
  verifier(cas);
}

// However the property reaches the shape, its markers are placed: through the attribute, the
// style attribute, a sheet (any selector whose last compound may match), a group it inherits
// from, the use that copies it, an animation. A million circles each time, unless nothing can
// place them.
TEST(CoutSvg, LesMarqueursSontComptesParToutChemin) {
  const int N = 1'000'000;
  const std::string url = "url(#m)";
  verifier({
      {"attribut", marqueurs(N, "marker-mid=\"" + url + "\""), RefusSvg::TropDeMarqueurs},
      {"raccourci marker", marqueurs(N, "marker=\"" + url + "\""), RefusSvg::TropDeMarqueurs},
      {"attribut style", marqueurs(N, "style=\"fill:none;marker-mid: " + url + " !important\""),
       RefusSvg::TropDeMarqueurs},
      {"feuille par élément", marqueurs(N, "", "path{marker-mid:" + url + "}"), RefusSvg::TropDeMarqueurs},
      {"feuille par classe après un combinateur",
       marqueurs(N, "class=\"route x\"", "g > .route:hover{marker-mid:" + url + "}"), RefusSvg::TropDeMarqueurs},
      {"feuille par id dans @media",
       marqueurs(N, "id=\"p\"", "@media screen{@supports (x:y){svg|path#p::before{marker-mid:" + url + "}}}"),
       RefusSvg::TropDeMarqueurs},
      {"feuille universelle", marqueurs(N, "", "/* c */ :is(.a, .b) , *{marker-mid:" + url + "}"),
       RefusSvg::TropDeMarqueurs},
      {"feuille imbriquée", marqueurs(N, "", ".x{fill:red; & path{marker-mid:" + url + "}}"),
       RefusSvg::TropDeMarqueurs},
      {"images clés", marqueurs(N, "", "@keyframes k{from{marker-mid:" + url + "}}path{animation:k 1s}"),
       RefusSvg::TropDeMarqueurs},
      {"hérité d'un groupe",
       DEBUT_SVG + R"s(<defs><marker id="m"><circle r="1"/></marker></defs><g marker-mid="url(#m)"><g><path d=")s" +
           zigzag(N) + "\"/></g></g></svg>",
       RefusSvg::TropDeMarqueurs},
      {"hérité de la use qui copie",
       DEBUT_SVG + R"(<defs><marker id="m"><circle r="1"/></marker><path id="z" d=")" + zigzag(N) +
           R"s("/></defs><use href="#z" marker-mid="url(#m)"/></svg>)s",
       RefusSvg::TropDeMarqueurs},
      {"tracé donné par la feuille",
       marqueurs(1, "id=\"p\" marker-mid=\"" + url + "\"", "#p{d:path('" + zigzag(N) + "')}"),
       RefusSvg::TropDeMarqueurs},
      {"posé par une animation", marqueurs(N, "><set attributeName=\"marker-mid\" to=\"" + url + "\"/></path><g"),
       RefusSvg::TropDeMarqueurs},
      {"animation qui vise par son lien",
       marqueurs(N, "id=\"p\"/><animate href=\"#p\" attributeName=\"marker-mid\" values=\"none;" + url + "\""),
       RefusSvg::TropDeMarqueurs},
      // Nothing places them: a class no element has, an element that is no shape, a start marker
      // (placed once), a group's value that the shape's own stops.
      {"classe absente", marqueurs(N, "", ".absente{marker-mid:" + url + "}"), std::nullopt},
      {"sur un rectangle",
       DEBUT_SVG + R"(<defs><marker id="m"><circle r="1"/></marker></defs>)"
                   R"s(<rect width="9" height="9" marker-mid="url(#m)"/></svg>)s",
       std::nullopt},
      {"marqueur de départ", marqueurs(N, "marker-start=\"" + url + "\""), std::nullopt},
      {"arrêté par la valeur de la forme",
       DEBUT_SVG + R"s(<defs><marker id="m"><circle r="1"/></marker></defs><g marker-mid="url(#m)"><path d=")s" +
           zigzag(N) + "\" marker-mid=\"none\"/></g></svg>",
       std::nullopt},
      {"un dégradé n'est pas un marqueur",
       DEBUT_SVG + R"s(<defs><linearGradient id="m"/></defs><path d=")s" + zigzag(N) +
           "\" marker-mid=\"url(#m)\"/></svg>",
       std::nullopt},
  });
}

// A marker, a clip path, a mask, a pattern or a filter that draws itself, through any number of
// others: the browser would go round without end, or cut it where it pleases.
TEST(CoutSvg, UnRenvoiQuiSeContientEstRefuse) {
  const auto marqueur = [](const std::string& id, const std::string& autre) {
    return "<marker id=\"" + id + R"("><path d="M0 0l1 1l1 1" marker-mid="url(#)" + autre + ")\"/></marker>";
  };
  verifier({
      {"marqueur qui se place", DEBUT_SVG + "<defs>" + marqueur("a", "a") + "</defs></svg>", RefusSvg::RenvoiEnBoucle},
      {"trois marqueurs en cercle",
       DEBUT_SVG + "<defs>" + marqueur("a", "b") + marqueur("b", "c") + marqueur("c", "a") +
           R"s(</defs><path d="M0 0l1 1l1 1" marker-mid="url(#a)"/></svg>)s",
       RefusSvg::RenvoiEnBoucle},
      {"découpe découpée par elle-même",
       DEBUT_SVG + R"s(<clipPath id="c"><rect width="9" height="9" clip-path="url(#c)"/></clipPath></svg>)s",
       RefusSvg::RenvoiEnBoucle},
      {"masque et motif l'un dans l'autre",
       DEBUT_SVG +
           R"s(<mask id="k"><rect width="9" height="9" fill="url(#p)"/></mask>)s"
           R"s(<pattern id="p" width="9" height="9"><rect width="9" height="9" mask="url(#k)"/></pattern></svg>)s",
       RefusSvg::RenvoiEnBoucle},
      {"filtre dont l'image est filtrée par lui",
       DEBUT_SVG +
           R"s(<filter id="f"><feImage href="#r"/></filter><rect id="r" width="9" height="9" filter="url(#f)"/></svg>)s",
       RefusSvg::RenvoiEnBoucle},
      {"motif qui se remplit par héritage",
       DEBUT_SVG +
           R"s(<g fill="url(#p)"><pattern id="p" width="9" height="9"><rect width="9" height="9"/></pattern></g></svg>)s",
       RefusSvg::RenvoiEnBoucle},
      {"motif qui prend son modèle de lui-même",
       DEBUT_SVG + R"(<pattern id="p" href="#q"/><pattern id="q" href="#p"/></svg>)", RefusSvg::RenvoiEnBoucle},
      // The same elements, one after the other: no loop.
      {"marqueurs en file",
       DEBUT_SVG + "<defs>" + marqueur("a", "b") + "<marker id=\"b\"><circle r=\"1\"/></marker>" +
           R"s(</defs><path d="M0 0l1 1l1 1" marker-mid="url(#a)"/></svg>)s",
       std::nullopt},
  });
}

// Copies weigh what they carry: a forest of light symbols stays, the same count of heavy ones goes.
TEST(CoutSvg, LesCopiesPesentCeQuEllesPortent) {
  const std::string symbole_leger = R"(<symbol id="m"><path d="M0 8L4 0L8 8z"/></symbol>)";
  std::string lourd = "M0 0";
  for (int i = 0; i < 2'000; ++i) lourd += "L" + std::to_string(i) + " " + std::to_string(i * 7 % 90);
  verifier({
      {"4 000 symboles légers", test::svg_copies(symbole_leger, 4'000), std::nullopt},
      {"4 000 symboles de 2 000 segments",
       test::svg_copies(R"(<symbol id="m"><path d=")" + lourd + R"("/></symbol>)", 4'000), RefusSvg::TropDeRenvois},
      {"chemin de 20 000 segments copié 10 fois", test::svg_chemin_copie(20'000, 10), std::nullopt},
      {"texte de 2 000 caractères copié 100 fois", test::svg_texte_copie(2'000, 100), std::nullopt},
      {"texte de 2 000 caractères copié 1 000 fois", test::svg_texte_copie(2'000, 1'000), RefusSvg::TropDeRenvois},
      {"éventail de 10 sur 4 niveaux", test::svg_eventail(4, 10), std::nullopt},
      {"éventail de 12 sur 4 niveaux", test::svg_eventail(4, 12), RefusSvg::TropDeRenvois},
  });
}

// A pattern's tile and a filter's buffers are painted at the size they are drawn: small tiles on
// many shapes stay, tiles as large as the picture do not; a transform that enlarges them counts.
// `n` small circles each shaded by a filter, their radius given by `feuille` if it says so.
std::string ombres(int n, const std::string& feuille) {
  std::string svg =
      DEBUT_SVG + "<style>" + feuille +
      R"s(</style><defs><filter id="o"><feOffset dx="2" dy="2"/><feGaussianBlur stdDeviation="2"/></filter></defs>)s";
  for (int i = 0; i < n; ++i)
    svg += "<circle cx=\"" + std::to_string(i * 7 % 1600) + R"s(" cy="50" r="6" filter="url(#o)"/>)s";
  return svg + "</svg>";
}

TEST(CoutSvg, MotifsEtFiltresPesentLeurSurface) {
  // `formes` marshes of 40 by 30 hatched with a tile of 8 by 8, in a group that `groupe` opens.
  const auto hachures = [](int formes, const std::string& groupe, const std::string& unites,
                           const std::string& feuille = "") {
    std::string svg = DEBUT_SVG + "<style>" + feuille + R"(</style><defs><pattern id="h" width="8" height="8" )" +
                      unites + R"(><path d="M0 4h8" stroke="#000"/></pattern></defs>)" + groupe;
    for (int i = 0; i < formes; ++i)
      svg += "<rect x=\"" + std::to_string(i % 1500) + R"s(" y="9" width="40" height="30" fill="url(#h)"/>)s";
    return svg + "</g></svg>";
  };
  const std::string espace = "patternUnits=\"userSpaceOnUse\"";
  verifier({
      {"500 marais hachurés", hachures(500, R"s(<g transform="translate(3 4) rotate(9)">)s", espace), std::nullopt},
      {"500 marais hachurés, agrandis 40 fois", hachures(500, R"s(<g transform="scale(40)">)s", espace),
       RefusSvg::TropDEffets},
      {"500 marais hachurés, agrandis par la feuille", hachures(500, "<g>", espace, "g{transform:scale(40)}"),
       RefusSvg::TropDEffets},
      {"500 marais hachurés, agrandis par une animation",
       hachures(500, R"s(<g><animateTransform attributeName="transform" type="scale" values="1;40" dur="9s"/>)s",
                espace),
       RefusSvg::TropDEffets},
      // In the units of each box: a tile of 8 by 8 boxes of 40 by 30.
      {"500 marais hachurés à la boîte", hachures(500, "<g>", ""), RefusSvg::TropDEffets},
      {"5 motifs grands comme l'image", test::svg_motifs(5), std::nullopt},
      {"2 filtres grands comme l'image", test::svg_filtres(2), std::nullopt},
      {"20 filtres grands comme l'image", test::svg_filtres(20), RefusSvg::TropDEffets},
      {"200 ombres sur de petits ronds", ombres(200, ""), std::nullopt},
      {"200 ombres sur des ronds agrandis par la feuille", ombres(200, "circle{r:800px}"), RefusSvg::TropDEffets},
  });
}

std::string hexa(char c) {
  constexpr std::string_view CHIFFRES = "0123456789ABCDEF";
  return {CHIFFRES[static_cast<unsigned char>(c) >> 4], CHIFFRES[static_cast<unsigned char>(c) & 15]};
}

// A raster picture carried inside is decoded whole, whatever media type its link names; one whose
// bytes are no raster picture is no link Zarn keeps.
TEST(CoutSvg, UneImageIncorporeePeseSesPixels) {
  verifier({
      {"PNG de 2 000 pixels de côté", test::svg_image_incorporee(2'000), std::nullopt},
      {"PNG de 6 000 pixels de côté", test::svg_image_incorporee(6'000), RefusSvg::TropLourde},
  });
  std::string gif("GIF89a\x70\x17\x70\x17\0\0\0\0", 14);  // 6,000 x 6,000
  struct Lien {
    const char* nom;
    std::string lien;
    std::optional<std::uint64_t> pixels;
  };
  const std::string png = base64_standard(test::entete_png(6'000));
  const Lien liens[] = {
      {"PNG", "data:image/png;base64," + png, 36'000'000},
      {"PNG nommé JPEG, en lignes, sans remplissage",
       "data:image/jpeg;base64," + png.substr(0, 20) + "\n " + png.substr(20, png.find('=') - 20), 36'000'000},
      {"PNG échappé", "DATA:image/png;base64," + png.substr(0, 4) + "%" + hexa(png[4]) + png.substr(5), 36'000'000},
      {"GIF", "data:image/gif;base64," + base64_standard(gif), 36'000'000},
      {"PNG trop court pour dire sa taille", "data:image/png;base64,iVBORw0KGgo=", 0},
      {"BMP nommé PNG",
       "data:image/png;base64," + base64_standard(std::string("BM\x36\0\0\0", 6) + std::string(60, '\0')),
       std::nullopt},
      {"SVG nommé PNG", "data:image/png;base64," + base64_standard("<svg xmlns='http://www.w3.org/2000/svg'/>"),
       std::nullopt},
      {"fragment", "#a", std::nullopt},
  };
  for (const auto& l : liens) EXPECT_EQ(svg::pixels_image_incorporee(l.lien), l.pixels) << l.nom;
  // A link whose bytes are no raster picture goes.
  const auto propre = assainir_svg(DEBUT_SVG + R"(<image href="data:image/png;base64,Qk0=" width="1"/></svg>)");
  ASSERT_TRUE(propre);
  EXPECT_EQ(propre->find("href"), std::string::npos) << *propre;
}

// A drawn map as an author makes one stays whole: a traced coastline, thousands of places and
// labels, a forest through use, a hatched marsh, a shaded hill.
TEST(CoutSvg, UneVraieCarteResteAcceptee) {
  const std::string carte = test::svg_carte_dessinee();
  const auto propre = assainir_svg_motive(carte);
  ASSERT_TRUE(propre) << phrase_refus_svg(propre.error());
  EXPECT_EQ(*propre, carte);
  // The same with more of everything is past the bound: a map's budget is not endless.
  EXPECT_FALSE(assainir_svg(test::svg_carte_dessinee(100'000, 6'000, 6'000)));
  // An emblem's budget is smaller: a badge stays, a map does not.
  EXPECT_TRUE(assainir_svg(test::svg_rectangles(500), COUT_SVG_EMBLEME_MAX));
  EXPECT_EQ(assainir_svg_motive(carte, COUT_SVG_EMBLEME_MAX), tl::unexpected(RefusSvg::TropLourde));
}

// The vertices the browser places markers on, read from path data as it reads it.
TEST(CoutSvg, SommetsDesChemins) {
  const std::pair<const char*, std::uint64_t> cas[] = {
      {"", 1},
      {"M0 0", 2},
      {"M0 0L1 1 2 2", 4},
      {"M0,0 1,1 2,2z", 5},
      {"m0-1-2-3.5.5", 4},
      {"M0 0h1v1H0V0zm5 5l1 1", 9},
      {"M0 0C1 1 2 2 3 3S4 4 5 5Q6 6 7 7T8 8", 6},
      {"M0 0a5 5 0 011 1 5 5 0 1 0 2 2", 4},
      {"M0 0A5,5,0,1,1,9,9", 3},
      // Past an error, every number left.
      {"M0 0L1 1 X 3 4 5", 6},
      {"M0 0z 1 2", 5},
      {"1 2 3", 4},
      {"M 1e2 2E-1 L .5 -.5", 3},
  };
  for (const auto& [d, n] : cas) EXPECT_EQ(svg::sommets_chemin(d), n) << d;
}

TEST(CoutSvg, AgrandissementDesTransformations) {
  const std::pair<const char*, double> cas[] = {
      {"", 1},
      {"translate(10 20) rotate(45 1 2)", 1},
      {"scale(2)", 2},
      {"scale(2,-5)", 5},
      {"scale(2) scale(3)", 6},
      {"matrix(3 0 0 4 0 0)", 5},
      {"skewX(45)", std::sqrt(3.0)},
      {"scale(2", std::numeric_limits<double>::infinity()},
      {"zoom(2)", std::numeric_limits<double>::infinity()},
      {"translate(1 2 3)", std::numeric_limits<double>::infinity()},
  };
  for (const auto& [t, a] : cas) {
    if (std::isinf(a))
      EXPECT_TRUE(std::isinf(svg::agrandissement(t))) << t;
    else
      EXPECT_NEAR(svg::agrandissement(t), a, 1e-9) << t;
  }
}

}  // namespace
}  // namespace zarn

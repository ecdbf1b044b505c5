// The route that draws a picture the page holds (an emblem's SVG) for it, through the real server.
#include <gtest/gtest.h>

#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_plantages.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/rendus/dessin.hpp"
#include "serveur/univers/tests/univers_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;

// b comes first because etat() reads it while s is being initialised.
struct Essai {
  test::BaseUnivers b;
  test::ServeurEssai s{routeur_api(etat())};

  EtatServeur etat() const {
    EtatServeur e;
    e.donnees = b.donnees.chemin();
    e.base = b.base;
    auto r = reglages_rendu_du_programme(b.donnees.chemin() / DOSSIER_RENDUS);
    // A short processor bound makes the drawing that never finishes fail within seconds.
    r.bornes.processeur = std::chrono::seconds(3);
    e.rendu_svg = std::make_shared<const RenduSvg>(r);
    return e;
  }
  // requete is appended to the path as it is, so it brings its own question mark.
  test::ReponseTest dessiner(const std::string& requete, const std::string& octets) const {
    return s.envoyer(s.requete("POST", "/api/rendus/svg" + requete, octets, {{"Content-Type", "image/svg+xml"}}));
  }
};

TEST(RendusHttp, UnEmblemeEnSvgEstDessineParLeServeur) {
  Essai e;
  // The view box is twice as wide as high, so a square result shows that the side asked for
  // decides the size, not the picture's proportions.
  const std::string embleme =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 512 256"><circle cx="256" cy="128" r="100"/></svg>)";
  auto r = e.dessiner("", embleme);
  ASSERT_EQ(r.statut, 200) << r.corps;
  ASSERT_NE(r.entete("content-type"), nullptr);
  EXPECT_EQ(*r.entete("content-type"), "image/png");
  EXPECT_TRUE(r.corps.starts_with("\x89PNG"));
  // A square of the side asked, between its bounds.
  for (const auto& [requete, cote] :
       std::vector<std::pair<std::string, int>>{{"", 256}, {"?cote=64", 64}, {"?cote=4", 16}, {"?cote=9999", 512}}) {
    r = e.dessiner(requete, embleme);
    ASSERT_EQ(r.statut, 200) << requete;
    // A PNG starts with 8 signature bytes, then 4 of length and 4 of chunk type, which puts the
    // big-endian width at offset 16 and the height at 20. The casts keep bytes above 127 from
    // turning negative.
    const auto be32 = [&](std::size_t i) {
      return static_cast<unsigned char>(r.corps[i]) << 24 | static_cast<unsigned char>(r.corps[i + 1]) << 16 |
             static_cast<unsigned char>(r.corps[i + 2]) << 8 | static_cast<unsigned char>(r.corps[i + 3]);
    };
    EXPECT_EQ(be32(16), cote) << requete;
    EXPECT_EQ(be32(20), cote) << requete;
  }
  // The samples go through the same server one after another, so it must also survive each of
  // them.
  for (const auto& p : test::svg_plantages()) EXPECT_EQ(e.dessiner("?cote=32", p.svg).statut, 200) << p.nom;

  struct Refus {
    const char* nom;
    std::string octets;
    int statut;
    std::string code;
  };
  // The two large bodies fall on either side of the route's limit of 308,224 bytes. The first has
  // 307,211, enough to pass SVG_ENVOYE_MAX yet still reach the handler and its 422. The second has
  // 309,248 and gets the transport's 413, which has no code to compare.
  const Refus refus[] = {
      {"pas une image SVG", "\x89PNG\r\n\x1A\n", 422, "refuse"},
      {"mal formée", R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)", 422, "refuse"},
      {"trop lourde", "<svg>" + std::string(rendus::SVG_ENVOYE_MAX, ' ') + "</svg>", 422, "refuse"},
      {"au-delà de la limite du transport", std::string(rendus::SVG_ENVOYE_MAX + 2048, ' '), 413, ""},
      {"que le moteur ne finit pas", test::svg_marqueurs_en_chaine(), 422, "image_non_dessinee"},
  };
  for (const auto& c : refus) {
    SCOPED_TRACE(c.nom);
    r = e.dessiner("", c.octets);
    EXPECT_EQ(r.statut, c.statut);
    if (!c.code.empty()) {
      EXPECT_EQ(lire_json(r.corps).value("code", ""), c.code);
    }
  }
  // A side that is no number is an error, unlike one out of range.
  EXPECT_EQ(e.dessiner("?cote=abc", embleme).statut, 400);
}

}  // namespace
}  // namespace zarn

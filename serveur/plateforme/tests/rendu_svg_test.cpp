// The author's SVG pictures drawn by the bounded child: the size of a drawing, a drawing made once
// and kept by the picture's digest, a picture past the bounds said as such once, the children at
// once bounded, and the drawings' folder held to its weight.
#include "serveur/plateforme/rendu_svg.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>
#include <vector>

#include "kit_test/repertoire.hpp"
#include "kit_test/svg_couteux.hpp"
#include "kit_test/svg_eventail.hpp"
#include "kit_test/svg_plantages.hpp"
#include "types/image_svg.hpp"

namespace zarn {
namespace {

const std::string CARRE =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 3"><rect width="4" height="3" fill="#a53"/></svg>)";

std::pair<int, int> taille_png(const std::string& o) {
  const auto be32 = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(o[i]) << 24 | static_cast<unsigned char>(o[i + 1]) << 16 |
                            static_cast<unsigned char>(o[i + 2]) << 8 | static_cast<unsigned char>(o[i + 3]));
  };
  if (o.size() < 24 || !o.starts_with("\x89PNG")) return {0, 0};
  return {be32(16), be32(20)};
}

std::size_t fichiers(const std::filesystem::path& dossier) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dossier, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++n;
  return n;
}

// The renderer beside the test program, behind a script that counts its starts (it execs the
// renderer, which keeps the process and so its tie to the parent). Each start leaves an empty file
// of its own: the child may write no byte to any file.
struct Banc {
  test::RepertoireTemporaire dossier;
  std::filesystem::path compte = dossier.chemin() / "departs";
  bool cree = std::filesystem::create_directory(compte);
  std::filesystem::path enveloppe = dossier.chemin() / "enveloppe.sh";

  Banc() {
    std::ofstream(enveloppe) << "#!/bin/sh\n: > '" << compte.string() << "'/$$\nexec '"
                             << reglages_rendu_du_programme().programme.string() << "' \"$@\"\n";
    ::chmod(enveloppe.c_str(), 0700);
  }
  ReglagesRendu reglages(BornesEnfant bornes = ReglagesRendu{}.bornes) const {
    ReglagesRendu r;
    r.programme = enveloppe;
    r.bornes = bornes;
    r.cache = dossier.chemin() / "rendus";
    return r;
  }
  std::size_t departs() const { return fichiers(compte); }
};

const BornesEnfant SERREES{.memoire = 768ull << 20,
                           .processeur = std::chrono::seconds(3),
                           .delai = std::chrono::milliseconds(60'000),
                           .sortie_max = 96ull << 20};

TEST(TailleRendu, ProportionsEtBornes) {
  struct Cas {
    double l, h;
    int cote;
    TailleRendu attendue;
  };
  const Cas cas[] = {
      {400, 300, 4096, {400, 300}},        // never larger than the picture
      {400, 300, 100, {100, 75}},          // the long side at the side asked
      {300, 400, 100, {75, 100}},          //
      {40000, 30000, 4096, {4096, 3072}},  // the bound, whatever the picture says
      {40000, 10, 4096, {4096, 1}},        // at least one pixel
      {10.4, 7.2, 4096, {11, 8}},          // a fraction of a pixel rounds up the long side
      {400, 300, 99999, {400, 300}},       //
      {400, 300, 0, {1, 1}},               //
      {0, 300, 4096, {1, 1}},              // a size that does not read: one pixel
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.l) + "x" + std::to_string(c.h) + " @" + std::to_string(c.cote));
    EXPECT_EQ(taille_rendu(c.l, c.h, c.cote), c.attendue);
  }
}

// A picture is drawn once for each size: asked again, even by another renderer on the same folder
// (a restart), the kept drawing comes back without a child.
TEST(RenduSvg, UnDessinEstFaitUneFoisParTaille) {
  Banc b;
  {
    const RenduSvg rendu(b.reglages());
    const auto png = rendu.dessiner(CARRE, {40, 30});
    ASSERT_TRUE(png);
    EXPECT_EQ(taille_png(*png), std::make_pair(40, 30));
    EXPECT_EQ(rendu.dessiner(CARRE, {40, 30}), png);
    EXPECT_EQ(b.departs(), 1u);
    EXPECT_EQ(taille_png(rendu.dessiner(CARRE, {20, 15}).value()), std::make_pair(20, 15));
    EXPECT_EQ(b.departs(), 2u);
  }
  const RenduSvg apres(b.reglages());
  EXPECT_TRUE(apres.dessiner(CARRE, {40, 30}));
  EXPECT_EQ(b.departs(), 2u);
}

// What the child cannot draw within its bounds is said as such, and never tried again; what once
// ended the process is drawn; what the cleaner refuses is never handed to the child.
TEST(RenduSvg, CeQuiDepasseLesBornesEstDitUneFois) {
  Banc b;
  const RenduSvg rendu(b.reglages(SERREES));
  const std::string chaine = test::svg_marqueurs_en_chaine();
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_FALSE(rendu.dessiner(chaine, {1600, 1200}));
  // Ended by its CPU bound, not by the wall-clock deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, SERREES.delai);
  EXPECT_FALSE(rendu.dessiner(test::svg_eventail(), {100, 100}));
  const auto departs = b.departs();
  EXPECT_FALSE(rendu.dessiner(chaine, {1600, 1200}));
  EXPECT_FALSE(rendu.dessiner(test::svg_eventail(), {100, 100}));
  EXPECT_EQ(b.departs(), departs);
  for (const auto& p : test::svg_plantages()) EXPECT_TRUE(rendu.dessiner(p.svg, {100, 100})) << p.nom;
  const auto avant = b.departs();
  EXPECT_FALSE(rendu.dessiner(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)", {10, 10}));
  EXPECT_EQ(b.departs(), avant);
}

// A picture asked for by many requests at once is drawn by one child; the others wait for it.
TEST(RenduSvg, DesDemandesSimultaneesNeLancentQuUnEnfant) {
  Banc b;
  const RenduSvg rendu(b.reglages());
  const std::string carte = test::svg_carte_dessinee(20'000, 200, 200);
  std::vector<std::future<std::optional<std::string>>> demandes;
  for (int i = 0; i < 8; ++i)
    demandes.push_back(std::async(std::launch::async, [&] { return rendu.dessiner(carte, {800, 600}); }));
  for (auto& d : demandes) EXPECT_EQ(taille_png(d.get().value_or("")), std::make_pair(800, 600));
  EXPECT_EQ(b.departs(), 1u);
}

// Stored bytes are served as they are only once they are known to be the cleaner's writing.
TEST(RenduSvg, PropreSeulementCeQueLeNettoyageEcrit) {
  Banc b;
  const RenduSvg rendu(b.reglages());
  const std::string avec_script =
      R"s(<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script><rect width="9"/></svg>)s";
  EXPECT_EQ(rendu.propre(avec_script), assainir_svg(avec_script));
  EXPECT_EQ(rendu.propre(CARRE), CARRE);
  EXPECT_EQ(rendu.propre(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)"), std::nullopt);
  // A mark is a name in the folder: bytes fresh from the cleaner are served from then on as they are.
  rendu.noter_propre(*assainir_svg(avec_script));
  EXPECT_EQ(rendu.propre(*assainir_svg(avec_script)), assainir_svg(avec_script));
}

// The folder never holds more than its bound: the oldest drawings go first.
TEST(CacheRendus, LePlusAncienPartDAbord) {
  test::RepertoireTemporaire d;
  const CacheRendus cache(d.chemin() / "rendus", 2500);
  const std::string kilo(1000, 'x');
  cache.ecrire("a", kilo);
  cache.ecrire("b", kilo);
  // Dates a second apart, whatever the file system's resolution.
  std::filesystem::last_write_time(
      d.chemin() / "rendus" / "a",
      std::filesystem::last_write_time(d.chemin() / "rendus" / "b") - std::chrono::seconds(10));
  cache.ecrire("c", kilo);
  EXPECT_FALSE(cache.contient("a"));
  EXPECT_EQ(cache.lire("b"), kilo);
  EXPECT_EQ(cache.lire("c"), kilo);
  struct stat st {};
  ASSERT_EQ(::stat((d.chemin() / "rendus").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // No folder, nothing kept.
  const CacheRendus aucun({}, 2500);
  aucun.ecrire("a", kilo);
  EXPECT_FALSE(aucun.contient("a"));
}

}  // namespace
}  // namespace zarn

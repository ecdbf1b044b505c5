#include "serveur/interface/statique.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace zarn {
namespace {

FichierIntegre fichier(std::string_view chemin, std::string_view octets, std::uint8_t graine = 1) {
  FichierIntegre f{chemin, octets, {}, std::nullopt, std::nullopt};
  f.empreinte.fill(graine);
  return f;
}

// Sorted by path in byte order, as the build writes it.
const std::vector<FichierIntegre>& table() {
  static const std::vector<FichierIntegre> t = {
      fichier("Z.css", "majuscule", 2),
      fichier("brouillons-0123456789abcdef.js", "brouillons", 3),
      fichier("index.html", "<!doctype html>page", 4),
      fichier("jetons-4410e7c40c9e0fbf.css", ":root{}", 5),
      fichier("logo-8a5e79fa1ed5b1a1.svg", "<svg/>", 6),
      fichier("polices/dela-gothic-one-400-latin.woff2", "wOF2", 7),
      fichier("sons/pop-bulle.ogg", "OggS", 8),
      fichier("sw.js", "travailleur", 9),
      fichier("symboles/index.json", "{}", 10),
      fichier("zarn-ui-1f3aae80fa41bd53.js", "module", 11),
  };
  return t;
}

struct Cas {
  const char* methode;
  const char* adresse;
  const char* corps;
  const char* type;
  bool immuable;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.methode << ' ' << c.adresse; }

class ServirStatique : public ::testing::TestWithParam<Cas> {};

TEST_P(ServirStatique, RepondAvecLeBonFichierTypeEtCache) {
  const Cas& c = GetParam();
  const ReponseHttp r = servir_statique(table(), c.methode, c.adresse);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, c.corps);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), c.type);
  ASSERT_NE(r.entete("Cache-Control"), nullptr);
  if (c.immuable) {
    EXPECT_EQ(*r.entete("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(r.entete("ETag"), nullptr);
  } else {
    EXPECT_EQ(*r.entete("Cache-Control"), "no-cache");
    ASSERT_NE(r.entete("ETag"), nullptr);
  }
}

constexpr const char* page = "<!doctype html>page";

INSTANTIATE_TEST_SUITE_P(
    Table, ServirStatique,
    ::testing::Values(
        Cas{"GET", "/", page, "text/html", false}, Cas{"GET", "", page, "text/html", false},
        Cas{"GET", "/index.html?x=1", page, "text/html", false}, Cas{"GET", "/?k=abc", page, "text/html", false},
        // Every leading slash goes.
        Cas{"GET", "//jetons-4410e7c40c9e0fbf.css", ":root{}", "text/css", true},
        Cas{"GET", "///zarn-ui-1f3aae80fa41bd53.js", "module", "text/javascript", true},
        Cas{"GET", "/brouillons-0123456789abcdef.js?v=2", "brouillons", "text/javascript", true},
        Cas{"GET", "/logo-8a5e79fa1ed5b1a1.svg", "<svg/>", "image/svg+xml", true},
        // Exact, case-sensitive lookup: anything else is the page.
        Cas{"GET", "/Index.html", page, "text/html", false}, Cas{"GET", "/inconnu.css", page, "text/html", false},
        Cas{"GET", "/z.css", page, "text/html", false}, Cas{"GET", "/Z.css", "majuscule", "text/css", false},
        Cas{"GET", "/#/m/3", page, "text/html", false},
        // No decoding and no normalisation.
        Cas{"GET", "/polices%2Fdela-gothic-one-400-latin.woff2", page, "text/html", false},
        Cas{"GET", "/./index.html", page, "text/html", false},
        Cas{"GET", "/polices/../index.html", page, "text/html", false},
        Cas{"GET", "/polices/", page, "text/html", false}, Cas{"GET", "/index.html/", page, "text/html", false},
        // A backslash counts as a slash.
        Cas{"GET", "/polices\\dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false},
        // Names without a build hash are revalidated, never cached for good.
        Cas{"GET", "/polices/dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false},
        Cas{"GET", "/sons/pop-bulle.ogg", "OggS", "audio/ogg", false},
        Cas{"GET", "/symboles/index.json", "{}", "application/json", false},
        Cas{"GET", "/sw.js", "travailleur", "text/javascript", false},
        // Any method.
        Cas{"POST", "/", page, "text/html", false},
        Cas{"DELETE", "/jetons-4410e7c40c9e0fbf.css", ":root{}", "text/css", true},
        Cas{"HEAD", "/inconnu", page, "text/html", false},
        Cas{"PUT", "/polices/dela-gothic-one-400-latin.woff2", "wOF2", "font/woff2", false}));

TEST(ServirStatique, SansPageRepond404EnTexte) {
  const std::vector<FichierIntegre> vide;
  const ReponseHttp r = servir_statique(vide, "GET", "/");
  EXPECT_EQ(r.statut, 404);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(r.corps.starts_with("Interface absente"));

  // A table that lost its page still serves the files it holds.
  const std::vector<FichierIntegre> sans_page = {fichier("jetons-4410e7c40c9e0fbf.css", "x")};
  EXPECT_EQ(servir_statique(sans_page, "GET", "/jetons-4410e7c40c9e0fbf.css").statut, 200);
  EXPECT_EQ(servir_statique(sans_page, "GET", "/autre").statut, 404);
}

TEST(ServirStatique, EtiquetteIdentiqueDonne304SansCorps) {
  const ReponseHttp premiere = servir_statique(table(), "GET", "/polices/dela-gothic-one-400-latin.woff2");
  const std::string tag = *premiere.entete("ETag");
  std::string attendu = "\"";
  for (int i = 0; i < 32; ++i) attendu += "07";
  EXPECT_EQ(tag, attendu + "\"");
  struct {
    std::string si_aucune;
    int statut;
  } cas[] = {
      {tag, 304}, {"W/" + tag, 304}, {"\"autre\", " + tag, 304}, {"*", 304}, {"\"autre\"", 200}, {"", 200},
  };
  for (const auto& c : cas) {
    const ReponseHttp r = servir_statique(table(), "GET", "/polices/dela-gothic-one-400-latin.woff2", c.si_aucune);
    EXPECT_EQ(r.statut, c.statut) << c.si_aucune;
    EXPECT_EQ(r.corps.empty(), c.statut == 304) << c.si_aucune;
  }
  // The page's tag is not another file's.
  EXPECT_EQ(servir_statique(table(), "GET", "/", tag).statut, 200);
}

TEST(TypeContenu, ParExtension) {
  struct {
    const char* nom;
    const char* type;
  } cas[] = {
      {"a.html", "text/html"},
      {"a.css", "text/css"},
      {"a.js", "text/javascript"},
      {"a.wasm", "application/wasm"},
      {"a.svg", "image/svg+xml"},
      {"a.woff2", "font/woff2"},
      {"a.ogg", "audio/ogg"},
      {"a.json", "application/json"},
      {"logo.PNG", "image/png"},
      {"favicon.ico", "image/x-icon"},
      {"sans", "application/octet-stream"},
      {".cache", "application/octet-stream"},
      {"dossier.d/..", "application/octet-stream"},
      {"dossier.css/fichier", "application/octet-stream"},
      {"a.inconnue", "application/octet-stream"},
      {"a.", "application/octet-stream"},
  };
  for (const auto& c : cas) EXPECT_EQ(type_contenu(c.nom), c.type) << c.nom;
}

TEST(PorteEmpreinte, SeizeChiffresHexadecimauxAvantExtension) {
  struct {
    const char* nom;
    bool oui;
  } cas[] = {
      {"jetons-4410e7c40c9e0fbf.css", true},
      {"effets-ui-4410e7c40c9e0fbf.css", true},
      {"dossier/x-0123456789abcdef.js", true},
      {"jetons-4410E7C40C9E0FBF.css", false},
      {"jetons-4410e7c40c9e0fb.css", false},
      {"jetons4410e7c40c9e0fbff.css", false},
      {"zen-kaku-gothic-new-500-latin.woff2", false},
      {"index.html", false},
      {"0123456789abcdef.js", false},
  };
  for (const auto& c : cas) EXPECT_EQ(porte_empreinte(c.nom), c.oui) << c.nom;
}

// The table is linked into the program alone: here, as in every library and test binary, there is
// none, and the page says so (the program's own table is checked in the app tests).
TEST(FichiersIntegres, AbsentsHorsDuProgramme) {
  EXPECT_TRUE(fichiers_integres().empty());
  const ReponseHttp page = servir_statique("GET", "/");
  EXPECT_EQ(page.statut, 404);
  EXPECT_TRUE(page.corps.starts_with("Interface absente")) << page.corps;
}

}  // namespace
}  // namespace zarn

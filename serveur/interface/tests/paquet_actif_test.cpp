// Serving the interface from an installed package's folder before the built-in files.
#include <gtest/gtest.h>

#include <fstream>

#include "kit_test/repertoire.hpp"
#include "serveur/interface/statique.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;

void ecrire(const fs::path& p, const std::string& texte) {
  // The parent folders come first because ofstream does not create them. The temporary stream
  // closes at the end of its statement, so the file is complete when the function returns.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << texte;
}

// Holds views only, so both arguments must outlive the entry, as the string literals below do. The
// digest stays all zero and the compressed variants empty.
FichierIntegre integre(std::string_view chemin, std::string_view octets) {
  FichierIntegre f{};
  f.chemin = chemin;
  f.octets = octets;
  return f;
}

// Entries must stay in byte order of their paths, since the lookup is a binary search.
const std::vector<FichierIntegre>& integres() {
  static const std::vector<FichierIntegre> t = {integre("index.html", "integre"),
                                                integre("logo-8a5e79fa1ed5b1a1.svg", "<svg/>")};
  return t;
}

TEST(PaquetActif, FichiersDuPaquetPuisSaPage) {
  test::RepertoireTemporaire d;
  const fs::path paquet = d.chemin() / "paquets" / "3";
  ecrire(paquet / "index.html", "page du paquet");
  ecrire(paquet / "assets" / "app-0123456789abcdef.js", "js");
  ecrire(paquet / "logo.PNG", "png");
  ecrire(paquet / "sw.js", "travailleur");
  ecrire(paquet / "sons" / "clic.ogg", "son");
  ecrire(d.chemin() / "secret.txt", "hors du paquet");
  fs::create_directories(paquet / "dossier");
  struct Cas {
    std::string adresse, corps, type, cache;
  };
  // Refused or missing paths all end on the package page and so carry its type and cache rule.
  // "%2F" is not decoded, which makes "..%2F..%2Fsecret.txt" a single file name that does not
  // exist. The last address is in the built-in table, yet the package page still comes first.
  const std::vector<Cas> cas{
      {"/", "page du paquet", "text/html", "no-cache"},
      {"//assets/app-0123456789abcdef.js?v=1", "js", "text/javascript", "public, max-age=31536000, immutable"},
      {"/logo.PNG", "png", "image/png", "no-cache"},
      {"/sw.js", "travailleur", "text/javascript", "no-cache"},
      {"/sons/clic.ogg", "son", "audio/ogg", "no-cache"},
      {"/../secret.txt", "page du paquet", "text/html", "no-cache"},
      {"/assets/..%2F..%2Fsecret.txt", "page du paquet", "text/html", "no-cache"},
      {"/a:b", "page du paquet", "text/html", "no-cache"},
      {"/assets\\app-0123456789abcdef.js", "page du paquet", "text/html", "no-cache"},
      {"/dossier", "page du paquet", "text/html", "no-cache"},
      {"/logo-8a5e79fa1ed5b1a1.svg", "page du paquet", "text/html", "no-cache"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.adresse);
    const auto r = servir_statique(integres(), "GET", c.adresse, {}, {}, paquet);
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(r.corps, c.corps);
    EXPECT_EQ(*r.entete("Content-Type"), c.type);
    EXPECT_EQ(*r.entete("Cache-Control"), c.cache);
  }
  // An unhashed package file is revalidated by its digest.
  const auto page = servir_statique(integres(), "GET", "/", {}, {}, paquet);
  ASSERT_TRUE(page.entete("ETag"));
  EXPECT_EQ(servir_statique(integres(), "GET", "/", *page.entete("ETag"), {}, paquet).statut, 304);
  // A package that lost its page gives way to the built-in files.
  fs::remove(paquet / "index.html");
  // Neither the file nor the page is in the package any more and the table lacks "inconnu", so its
  // index.html answers.
  EXPECT_EQ(servir_statique(integres(), "GET", "/inconnu", {}, {}, paquet).corps, "integre");
  EXPECT_EQ(servir_statique(integres(), "GET", "/", {}, {}, std::nullopt).corps, "integre");
}

TEST(PaquetActif, CheminsRefuses) {
  test::RepertoireTemporaire d;
  ecrire(d.chemin() / "a" / "b.txt", "b");
  // "a/../a/b.txt" would resolve to the file written above, which shows that the form of the path
  // is refused and not just its target.
  for (const char* chemin : {"", "/a/b.txt", "../a/b.txt", "./a/b.txt", "a\\b.txt", "C:/a/b.txt", "a/../a/b.txt"}) {
    SCOPED_TRACE(chemin);
    EXPECT_FALSE(lire_fichier_paquet(d.chemin(), chemin));
  }
  // Empty and "." components are skipped once a plain name has come first, so all three reach the
  // same file.
  for (const char* chemin : {"a/b.txt", "a//b.txt", "a/./b.txt"}) {
    SCOPED_TRACE(chemin);
    EXPECT_EQ(lire_fichier_paquet(d.chemin(), chemin), "b");
  }
}

}  // namespace
}  // namespace zarn

// The table compiled into the program (linked here as into zarn): sorted, complete, with its page,
// its sounds and its icon bank, served with their types.
#include "serveur/interface/statique.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

namespace zarn {
namespace {

constexpr const char* sons[] = {
    "bascule-goutte",    "bascule-net",    "bascule-verre",     "erreur-descente", "erreur-douce",
    "erreur-sourde",     "idee-monte",     "idee-ronde",        "impact-crochet",  "impact-poing-lourd",
    "impact-poing-sec",  "pop-bulle",      "pop-goutte",        "pop-pince",       "reussite-brillant",
    "reussite-carillon", "reussite-eclat", "tick-interrupteur", "tick-sec",        "tick-souris",
};

bool interface_construite() { return chercher_fichier_integre(fichiers_integres(), "index.html") != nullptr; }

// The served bytes are those of the table, under the type and cache rule of an unhashed name.
void verifier(std::string_view chemin, std::string_view type, std::string_view debut) {
  SCOPED_TRACE(std::string(chemin));
  const FichierIntegre* f = chercher_fichier_integre(fichiers_integres(), chemin);
  ASSERT_NE(f, nullptr);
  const ReponseHttp r = servir_statique("GET", std::string("/").append(chemin));
  EXPECT_EQ(r.statut, 200);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), type);
  ASSERT_NE(r.entete("Cache-Control"), nullptr);
  EXPECT_EQ(*r.entete("Cache-Control"), "no-cache");
  EXPECT_NE(r.entete("ETag"), nullptr);
  EXPECT_EQ(r.corps, f->octets);
  EXPECT_TRUE(r.corps.starts_with(debut));
}

// The interface plays these sounds by name: each is served, and the table holds no other.
TEST(TableIntegree, ServitLesSonsEnOgg) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  std::vector<std::string> attendus, dans_la_table;
  for (const char* nom : sons) {
    attendus.push_back(std::string("sons/").append(nom).append(".ogg"));
    verifier(attendus.back(), "audio/ogg", "OggS");
  }
  for (const FichierIntegre& f : fichiers_integres())
    if (f.chemin.starts_with("sons/")) dans_la_table.emplace_back(f.chemin);
  EXPECT_EQ(dans_la_table, attendus);
}

TEST(TableIntegree, ServitLaBanqueDeSymbolesEnJson) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  verifier("symboles/index.json", "application/json", R"({"auteurs":[)");
  verifier("symboles/credits.json", "application/json", R"({"licence":)");
  for (const char c : std::string_view("0abcdefghijklmnopqrstuvwxyz"))
    verifier(std::string("symboles/chemins-").append(1, c).append(".json"), "application/json", "{");
}

std::string inflater_gzip(std::string_view entree) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
  std::string sortie;
  char tampon[1 << 15];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entree.data()));
  z.avail_in = static_cast<uInt>(entree.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(tampon);
    z.avail_out = sizeof tampon;
    rc = inflate(&z, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - z.avail_out);
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  inflateEnd(&z);
  return sortie;
}

// The text files come compressed from the build, each gzip variant giving back the file's bytes
// (the browser tests read the brotli ones); fonts and sounds, compressed already, have none.
TEST(TableIntegree, FichiersTexteCompressesALaConstruction) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  std::size_t texte = 0;
  for (const FichierIntegre& f : fichiers_integres()) {
    SCOPED_TRACE(std::string(f.chemin));
    const std::string type = type_contenu(f.chemin);
    if (type.starts_with("font/") || type.starts_with("audio/")) {
      EXPECT_TRUE(f.brotli.empty());
      EXPECT_TRUE(f.gzip.empty());
      continue;
    }
    if (!f.gzip.empty()) {
      EXPECT_EQ(inflater_gzip(f.gzip), f.octets);
    }
    if (!f.brotli.empty()) {
      EXPECT_LT(f.brotli.size(), f.octets.size());
    }
    texte += !f.brotli.empty();
  }
  for (const std::string_view chemin : {"index.html", "symboles/index.json"}) {
    const FichierIntegre* f = chercher_fichier_integre(fichiers_integres(), chemin);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->brotli.empty()) << chemin;
    EXPECT_FALSE(f->gzip.empty()) << chemin;
  }
  EXPECT_GT(texte, 50u);
}

TEST(TableIntegree, UnSonInconnuDonneLaPage) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  const ReponseHttp r = servir_statique("GET", "/sons/absent.ogg");
  EXPECT_EQ(r.statut, 200);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), "text/html");
}

// The table compiled into the program: sorted in byte order, found by search, with its page.
TEST(FichiersIntegres, TrieeEtComplete) {
  const auto t = fichiers_integres();
  ASSERT_FALSE(t.empty()) << "interface non construite (npm absent)";
  EXPECT_TRUE(std::is_sorted(t.begin(), t.end(), [](const FichierIntegre& a, const FichierIntegre& b) {
    return std::lexicographical_compare(
        a.chemin.begin(), a.chemin.end(), b.chemin.begin(), b.chemin.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  }));
  for (const auto& f : t) {
    EXPECT_EQ(chercher_fichier_integre(t, f.chemin), &f) << f.chemin;
    EXPECT_FALSE(f.chemin.starts_with("/")) << f.chemin;
  }
  const ReponseHttp page = servir_statique("GET", "/");
  EXPECT_EQ(page.statut, 200);
  EXPECT_NE(page.corps.find("data-theme=\"sombre\""), std::string::npos);
  // Every file the page names is in the table and cached for good, but the fonts it preloads:
  // named as the sheet names them, they are revalidated.
  std::size_t n = 0;
  for (std::size_t p = page.corps.find("=\"/"); p != std::string::npos; p = page.corps.find("=\"/", p + 1)) {
    const std::size_t fin = page.corps.find('"', p + 3);
    const std::string chemin = page.corps.substr(p + 3, fin - p - 3);
    const FichierIntegre* f = chercher_fichier_integre(t, chemin);
    ASSERT_NE(f, nullptr) << chemin;
    EXPECT_EQ(porte_empreinte(chemin), !chemin.starts_with("polices/")) << chemin;
    ++n;
  }
  EXPECT_GE(n, 3u);
  const ReponseHttp police = servir_statique("GET", "/polices/dela-gothic-one-400-latin.woff2");
  EXPECT_EQ(*police.entete("Content-Type"), "font/woff2");
  EXPECT_EQ(police.corps.substr(0, 4), "wOF2");
}

}  // namespace
}  // namespace zarn

// The table compiled into the program: sounds and icon bank are there and served with their types.
#include "serveur/interface/statique.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace zarn {
namespace {

constexpr const char* sons[] = {
    "bascule-goutte",    "bascule-net",    "bascule-verre",     "erreur-descente", "erreur-douce",
    "erreur-sourde",     "idee-monte",     "idee-ronde",        "impact-crochet",  "impact-poing-lourd",
    "impact-poing-sec",  "pop-bulle",      "pop-goutte",        "pop-pince",       "reussite-brillant",
    "reussite-carillon", "reussite-eclat", "tick-interrupteur", "tick-sec",        "tick-souris",
};
static_assert(std::size(sons) == 20);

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

TEST(TableIntegree, ServitLesSonsEnOgg) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  for (const char* nom : sons) verifier(std::string("sons/").append(nom).append(".ogg"), "audio/ogg", "OggS");
}

TEST(TableIntegree, ServitLaBanqueDeSymbolesEnJson) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  verifier("symboles/index.json", "application/json", R"({"auteurs":[)");
  verifier("symboles/credits.json", "application/json", R"({"licence":)");
  for (const char c : std::string_view("0abcdefghijklmnopqrstuvwxyz"))
    verifier(std::string("symboles/chemins-").append(1, c).append(".json"), "application/json", "{");
}

TEST(TableIntegree, UnSonInconnuDonneLaPage) {
  ASSERT_TRUE(interface_construite()) << "interface non construite";
  const ReponseHttp r = servir_statique("GET", "/sons/absent.ogg");
  EXPECT_EQ(r.statut, 200);
  ASSERT_NE(r.entete("Content-Type"), nullptr);
  EXPECT_EQ(*r.entete("Content-Type"), "text/html");
}

}  // namespace
}  // namespace zarn

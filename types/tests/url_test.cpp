#include "types/url.hpp"

#include <gtest/gtest.h>

#include "types/json.hpp"
#include "types/tests/fichiers_test.hpp"

TEST(Url, EncoderUrl) {
  struct Cas {
    std::string entree, sortie;
  };
  for (const auto& c : std::vector<Cas>{{"", ""},
                                        {"AZaz09-._~", "AZaz09-._~"},
                                        {"/home/mon projet.zarn", "%2Fhome%2Fmon%20projet.zarn"},
                                        {"C:\\d\\é", "C%3A%5Cd%5C%C3%A9"},
                                        {"a+b=c&d", "a%2Bb%3Dc%26d"}})
    EXPECT_EQ(zarn::encoder_url(c.entree), c.sortie) << c.entree;
}

// One file of cases shared with the settings screen, which checks an address before sending it.
TEST(Url, AdresseNuageValide) {
  auto lu = zarn::json::lire(zarn::test::lire_fichier_test("adresses_nuage.json"));
  ASSERT_TRUE(lu) << lu.error();
  ASSERT_FALSE((*lu)["cas"].empty());
  for (const auto& c : (*lu)["cas"]) {
    const auto adresse = c["adresse"].get<std::string>();
    EXPECT_EQ(zarn::adresse_nuage_valide(adresse), c["valide"].get<bool>()) << adresse;
  }
  // Bytes that are not UTF-8 cannot be read for white space; JSON text cannot hold them.
  EXPECT_FALSE(zarn::adresse_nuage_valide("https://\xFF"));
  EXPECT_FALSE(zarn::adresse_nuage_valide("https://a\xC3"));
}

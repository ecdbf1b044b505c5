#include "types/url.hpp"

#include <gtest/gtest.h>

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

TEST(Url, AdresseNuageValide) {
  struct Cas {
    std::string adresse;
    bool valide;
  };
  for (const auto& c : std::vector<Cas>{{"https://nuage.exemple", true},
                                        {"https://x", true},
                                        {"https://", false},
                                        {"https://a b", false},
                                        {"https://a\tb", false},
                                        {"http://127.0.0.1", true},
                                        {"http://127.0.0.1:8080", true},
                                        {"http://localhost:1", true},
                                        {"http://localhost:", true},
                                        {"http://127.0.0.1:", true},
                                        {"http://localhost:8a", false},
                                        {"HTTP://localhost", false},
                                        {"http://127.0.0.2", false},
                                        {"https://nuage.exemple/chemin/v1", true},
                                        {"https://a?b", false},
                                        {"https://a#b", false},
                                        {"https://moi@a", false},
                                        {"https://a\\b", false},
                                        {"https://a\u00A0b", false},
                                        {"https://a\u3000b", false},
                                        {"https://\xFF", false},
                                        {"http://localhost/api", false},
                                        {"http://127.0.0.1.evil.com", false},
                                        {"http://exemple.fr", false},
                                        {"ftp://127.0.0.1", false},
                                        {"", false}})
    EXPECT_EQ(zarn::adresse_nuage_valide(c.adresse), c.valide) << c.adresse;
}

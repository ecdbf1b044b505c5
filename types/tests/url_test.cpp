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

// The address a service is called at, and why one is refused: an internationalised host in its
// ASCII form, the rest as written; each refusal names what is wrong.
TEST(Url, AdresseDeServiceEtRaisonDuRefus) {
  struct Cas {
    std::string adresse;
    std::string attendu;  // the address used, or the reason
    bool acceptee;
  };
  const std::vector<Cas> cas{
      {"https://nuage.exemple/v1", "https://nuage.exemple/v1", true},
      {"https://bücher.example:8443/Dé/v1", "https://xn--bcher-kva.example:8443/Dé/v1", true},
      {"https://\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0e\uff43\uff4f\uff4d", "https://example.com", true},
      {"https://exa\u200bmple.com", "https://example.com", true},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
      {"http://[::1]", "http://[::1]", true},
      {"https://good.example%40evil.example", "hôte écrit avec des % : écrivez-le en clair", false},
      {"https://good.example%2F", "hôte écrit avec des % : écrivez-le en clair", false},
      {"https://good.example%00", "hôte écrit avec des % : écrivez-le en clair", false},
      {"https://good.example\uff20evil.example", "nom d'hôte international invalide", false},
      {"https://a\u202eb.example", "nom d'hôte international invalide", false},
      {"https://nuage\x07.exemple", "espace ou caractère de contrôle dans l'adresse", false},
      {"https://[::1", "adresse illisible", false},
      {"https://", "adresse sans hôte", false},
      {"https://nuage.exemple:0", "port invalide (de 1 à 65535)", false},
      {"https://nuage.exemple:84a", "port invalide (de 1 à 65535)", false},
      // Read as the IPv4 host 8.127.0.0 followed by a path, whether written so or mapped to it.
      {"https://8.127.0.0r.c/", "hôte illisible", false},
      {"https://\uff18.127.0.0r.c/", "hôte illisible", false},
      {"https://moi@nuage.exemple", "identifiants (…@) refusés dans l'adresse", false},
      {"https://nuage.exemple?a=1", "requête (?…) refusée dans l'adresse", false},
      {"https://nuage.exemple#a", "fragment (#…) refusé dans l'adresse", false},
      {"http://127.0.0.1:9/v1", "une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment",
       false},
      {"http://localhost?x", "une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment",
       false},
      {"http://exemple.fr", std::string(zarn::RAISON_HTTP_DISTANT), false},
      {"http://127.0.0.1:0", "port invalide (de 1 à 65535)", false},
      {"ftp://127.0.0.1", std::string(zarn::RAISON_SCHEMA), false},
      {"pas une adresse", std::string(zarn::RAISON_SCHEMA), false},
      {"https://\xE9t\xE9", "ce n'est pas du texte UTF-8", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.adresse);
    const auto lue = zarn::adresse_de_service(c.adresse);
    ASSERT_EQ(lue.has_value(), c.acceptee) << (lue ? *lue : lue.error());
    EXPECT_EQ(lue ? *lue : lue.error(), c.attendu);
  }
}

/*
 * Checks the small page shown in the browser when a sign-in returns. The language is picked from
 * the Accept-Language header, then the page is built with it for a success or a failure.
 */
#include "serveur/http/page_retour.hpp"

#include <gtest/gtest.h>

using namespace zarn;

TEST(PageRetour, LangueDuNavigateur) {
  struct Cas {
    std::optional<std::string> entete;
    std::string langue;
  };
  // The first two letters decide, lowercased, whatever the weights say: "en-GB,en;q=0.9,fr;q=0.8"
  // gives "en". One letter, a digit, a star, an empty value or bytes outside ASCII fall back to
  // "fr".
  for (const auto& c : std::vector<Cas>{{"en-GB,en;q=0.9,fr;q=0.8", "en"},
                                        {"DE", "de"},
                                        {"ja-JP", "ja"},
                                        {"e", "fr"},
                                        {"1a", "fr"},
                                        {"*", "fr"},
                                        {std::nullopt, "fr"},
                                        {"", "fr"},
                                        {"en\xC3\xA9", "fr"},
                                        {"es\t;q=1", "es"}}) {
    // A null pointer stands for a missing header, which is a different input from an empty one.
    const std::string* e = c.entete ? &*c.entete : nullptr;
    EXPECT_EQ(langue_page(e), c.langue) << c.entete.value_or("(absent)");
  }
}

TEST(PageRetour, PageEtEntetes) {
  auto r = page_retour_connexion({{"Accept-Language", "ja"}}, true);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(*r.entete("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(*r.entete("cache-control"), "no-store");
  EXPECT_EQ(*r.entete("referrer-policy"), "no-referrer");
  // The whole page is compared, so a change to the markup or the styles must be made here too.
  EXPECT_EQ(
      r.corps,
      "<!doctype html><html lang=\"ja\"><head><meta charset=\"utf-8\"><title>Zarn</title><meta "
      "name=\"viewport\" content=\"width=device-width,initial-scale=1\"></head><body style=\"font:22px/1.5 "
      "system-ui,sans-serif;max-width:32rem;margin:15vh auto;padding:0 1.5rem\"><h1 "
      "style=\"font-size:2.2rem\">Connecté</h1><p>Tu peux fermer cet onglet et revenir dans Zarn.</p></body></html>");
  // The header name is in lowercase this time and must still be found.
  auto de = page_retour_connexion({{"accept-language", "de-DE"}}, false);
  EXPECT_NE(de.corps.find("<h1 style=\"font-size:2.2rem\">Nicht verbunden</h1>"), std::string::npos);
  EXPECT_NE(de.corps.find("lang=\"de\""), std::string::npos);
}

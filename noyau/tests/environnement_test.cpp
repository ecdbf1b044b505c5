/*
 * Checks UTF-8 validation and the two ways of reading an environment variable. The strict reader
 * separates unreadable, unset and empty values, while the lenient one treats unreadable as unset.
 */
#include "noyau/environnement.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Environnement, Utf8Valide) {
  struct Cas {
    std::string texte;
    bool valide;
  };
  // The refused bytes are a lead byte without its continuation, an overlong form of "/", the
  // surrogate U+D800, U+110000 just past the last code point, and FF, which UTF-8 never uses.
  for (const auto& c : std::vector<Cas>{{"", true},
                                        {"abc", true},
                                        {"Élodie 日本 🎵", true},
                                        {"\xC3", false},
                                        {"\xC0\xAF", false},
                                        {"\xED\xA0\x80", false},
                                        {"\xF4\x90\x80\x80", false},
                                        {"a\xFF", false}})
    EXPECT_EQ(zarn::utf8_valide(c.texte), c.valide);
}

// Set but not UTF-8: refused by name, never taken for unset, except by the lenient reader.
TEST(Environnement, VariableNonUtf8Refusee) {
  setenv("ZARN_TEST_VAR", "\xFF\xFE", 1);
  const auto lue = zarn::lire_variable_stricte("ZARN_TEST_VAR");
  ASSERT_FALSE(lue);
  EXPECT_EQ(lue.error().nom, "ZARN_TEST_VAR");
  EXPECT_EQ(zarn::message_illisible(lue.error(), "rien n'est pris à sa place"),
            "ZARN_TEST_VAR illisible (valeur illisible : ce n'est pas du texte UTF-8) : rien n'est pris à sa place");
  EXPECT_FALSE(zarn::lire_variable("ZARN_TEST_VAR"));
  // Set but empty is still a value, distinct from unset.
  setenv("ZARN_TEST_VAR", "", 1);
  EXPECT_EQ(zarn::lire_variable_stricte("ZARN_TEST_VAR").value(), std::optional<std::string>(""));
  EXPECT_EQ(zarn::lire_variable("ZARN_TEST_VAR"), std::string());
  // Unset is a success holding nullopt, not an error.
  unsetenv("ZARN_TEST_VAR");
  EXPECT_EQ(zarn::lire_variable_stricte("ZARN_TEST_VAR").value(), std::nullopt);
  EXPECT_FALSE(zarn::lire_variable("ZARN_TEST_VAR"));
}

#include "noyau/environnement.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Environnement, Utf8Valide) {
  struct Cas {
    std::string texte;
    bool valide;
  };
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

TEST(Environnement, VariableNonUtf8CommeAbsente) {
  setenv("ZARN_TEST_VAR", "\xFF\xFE", 1);
  EXPECT_FALSE(zarn::lire_variable("ZARN_TEST_VAR"));
  setenv("ZARN_TEST_VAR", "", 1);
  EXPECT_EQ(zarn::lire_variable("ZARN_TEST_VAR"), std::string());
  unsetenv("ZARN_TEST_VAR");
  EXPECT_FALSE(zarn::lire_variable("ZARN_TEST_VAR"));
}

/*
 * Pins down how accented letters fold to their base letter: sans_accent hands back a character it
 * cannot fold, while the _parmi forms answer for listed letters and otherwise give 0 or an empty
 * text.
 */
#include "types/accents.hpp"

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(SansAccent, LettreDeBase) {
  struct Cas {
    char32_t c;
    char32_t attendu;
  };
  const Cas cas[] = {
      {U'é', U'e'},
      {U'À', U'A'},
      {U'ç', U'c'},
      {U'ñ', U'n'},
      {U'ō', U'o'},
      {U'ÿ', U'y'},
      {U'å', U'a'},
      {U'Ü', U'U'},
      // No canonical decomposition: the character itself.
      {U'œ', U'œ'},
      {U'æ', U'æ'},
      {U'ß', U'ß'},
      {U'ø', U'ø'},
      {U'e', U'e'},
      {U'字', U'字'},
  };
  for (const auto& c : cas) EXPECT_EQ(sans_accent(c.c), c.attendu) << static_cast<std::uint32_t>(c.c);
}

TEST(SansAccent, SeulementParmiLesLettresDonnees) {
  EXPECT_EQ(sans_accent_parmi(U'é', U"éè"), U'e');
  EXPECT_EQ(sans_accent_parmi(U'ê', U"éè"), 0u);
  EXPECT_EQ(texte_sans_accent_parmi(U'ü', ACCENTS_COURANTS), "u");
  // sans_accent folds å to a, but the list leaves å out, so the text is empty.
  EXPECT_EQ(texte_sans_accent_parmi(U'å', ACCENTS_COURANTS), "");
  // Capitals have no one-letter small text.
  EXPECT_EQ(texte_sans_accent_parmi(U'É', U"É"), "");
  // size() counts bytes, so each listed letter must fold to one ASCII character.
  for (const char32_t c : ACCENTS_COURANTS) EXPECT_EQ(texte_sans_accent_parmi(c, ACCENTS_COURANTS).size(), 1u);
}

}  // namespace
}  // namespace zarn

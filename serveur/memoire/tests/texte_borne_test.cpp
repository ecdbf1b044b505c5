/*
 * Checks that a line joins a bounded text only if it fits whole. A line costs its characters plus
 * one for the line break, and the total may reach the limit but not pass it. A refused line leaves
 * both the text and the count as they were.
 */
#include "serveur/communs/texte_borne.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zarn;

TEST(TexteBorne, LignesGardeesOuLaissees) {
  struct Cas {
    const char* nom;
    TexteBorne depart;
    std::string ligne;
    std::optional<std::size_t> plafond;  // ajouter_ligne_plafonnee when present
    bool garde;
  };
  // Four characters of ten are used, so a line of five fits (4 + 5 + 1 = 10) and one of six does
  // not. The cap also counts the whole text: with 7, « ab » fits (4 + 2 + 1) and « abc » does not.
  const TexteBorne dix{"abc\n", 4, 10};
  const std::vector<Cas> cas{
      {"exactement la place moins un", dix, "abcde", {}, true},
      {"un caractère de trop", dix, "abcdef", {}, false},
      {"caractères et non octets", dix, "ééééé", {}, true},
      {"ligne vide : un caractère", TexteBorne{"", 9, 10}, "", {}, true},
      {"texte plein", TexteBorne{"", 10, 10}, "", {}, false},
      {"déjà au-delà de la limite", TexteBorne{"", 12, 10}, "", {}, false},
      {"plafond atteint juste", dix, "ab", 7, true},
      {"plafond dépassé", dix, "abc", 7, false},
      {"plafond sous les utilisés", dix, "", 3, false},
      {"plafond large, limite courte", dix, "abcdef", 100, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    TexteBorne b = c.depart;
    const bool garde = c.plafond ? ajouter_ligne_plafonnee(b, c.ligne, *c.plafond) : ajouter_ligne_bornee(b, c.ligne);
    EXPECT_EQ(garde, c.garde);
    if (garde) {
      EXPECT_EQ(b.texte, c.depart.texte + c.ligne + "\n");
      EXPECT_LE(b.utilises, b.limite);
    } else {
      EXPECT_EQ(b.texte, c.depart.texte);
      EXPECT_EQ(b.utilises, c.depart.utilises);
    }
  }
}

TEST(TexteBorne, RemplissageJusquALaLimite) {
  TexteBorne b{"", 0, 6};
  EXPECT_TRUE(ajouter_ligne_bornee(b, "ab"));
  EXPECT_FALSE(ajouter_ligne_bornee(b, "abc"));  // a longer line is refused, a shorter one still fits
  EXPECT_TRUE(ajouter_ligne_bornee(b, "é"));
  EXPECT_TRUE(ajouter_ligne_bornee(b, ""));
  EXPECT_FALSE(ajouter_ligne_bornee(b, ""));
  EXPECT_EQ(b.texte, "ab\né\n\n");
  // Six characters, though seven bytes, as é takes two.
  EXPECT_EQ(b.utilises, 6u);
}

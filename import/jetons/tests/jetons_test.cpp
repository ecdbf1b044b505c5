/*
 * Checks the fold, the space and length tools, the tokeniser and the word lists, largely with
 * tables of inputs and expected outputs. Tokeniser results are compared as one string, in which
 * decrire writes the folded word and flags of a token, so a wrong cut, flag, number or line shows
 * in a single comparison. Byte offsets are not in that string and have a test of their own.
 */
#include "import/jetons/jetons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"

namespace {

using namespace zarn::manuscrit;

TEST(AplatirTexte, MinusculesAccentsEtApostrophes) {
  // Ø, Ð and Þ are lower-cased but otherwise kept, as the accent list does not hold them, while œ
  // and æ become two letters.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"ÉCOLE", "ecole"},
      {"Ÿ", "y"},
      {"Æther", "aether"},
      {"l`arbre", "l'arbre"},
      {"Øre", "øre"},
      {"L’Œil du Dragon", "l'oeil du dragon"},
      {"‘Straße’", "'straße'"},
      {"ÀÁÂÃÄÅ ÇÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ", "aaaaaa ceeee iiii n ooooo uuuu"},
      // Each character by itself: a capital sigma is never the final form, İ keeps its dot.
      {"ΣΟΦΟΣ", "σοφοσ"},
      {"İ", "i\u0307"},
      // Nothing else moves: punctuation, digits, white space, other letters.
      {"  A-b, 3 !\t\n", "  a-b, 3 !\t\n"},
      {"ÐÞ ý ø", "ðþ ý ø"},
      {"", ""},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(aplatir_texte(texte), attendu) << texte;
}

TEST(ReduireEspaces, MotsJointsParUnBlanc) {
  // A no-break space between two words comes out as a plain one, so the kind of white space is not
  // preserved.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {" \t\n deux \r\n\v\f mots \u3000", "deux mots"},
      {"", ""},
      {"\u00A0\u2028\u202F\u205F\u0085\u1680\u2000\u200A", ""},
      {"a\u00A0b\u200Bc", "a b\u200Bc"},  // a zero-width space is no white space
      {"un", "un"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(reduire_espaces(texte), attendu) << texte;
}

TEST(Abreger, BudgetEnCaracteres) {
  struct Cas {
    std::string texte;
    std::size_t n;
    std::string attendu;
  };
  // The budget applies once white space is collapsed. The text ééééé é has seven characters
  // against n = 6, so five are kept and the ellipsis makes six.
  const std::vector<Cas> cas = {
      {"  abcdé  ", 5, "abcdé"},  // exactly n once collapsed
      {"abcdéf", 5, "abcd…"},     // one more: n - 1 and the ellipsis
      {"é é é", 5, "é é é"},      // multi-byte characters count once
      {"ééééé é", 6, "ééééé…"},  {"un\n\n  deux   trois", 32, "un deux trois"},
  };
  for (const auto& c : cas) EXPECT_EQ(abreger(c.texte, c.n), c.attendu) << c.texte;
}

TEST(MotSuivant, MotsDeLettresEtDeChiffres) {
  // A hyphen cuts here, unlike in decouper_jetons, which keeps jean-luc as one token. The single
  // character Ⅳ counts as a word.
  const std::string texte = "Jean-Luc, 3e fois! Ⅳ—été";
  std::vector<std::string> mots;
  // Shared by the calls of the loop: mot_suivant moves it on until no word is left.
  std::size_t position = 0;
  while (auto mot = mot_suivant(texte, position)) mots.push_back(*mot);
  EXPECT_EQ(mots, (std::vector<std::string>{"Jean", "Luc", "3e", "fois", "Ⅳ", "été"}));
  std::size_t vide = 0;
  EXPECT_FALSE(mot_suivant(" ,;", vide));
}

// One token as "mot" followed by its flags: ^ opens a sentence, M majuscule, C capitales,
// ' elided, #n its number, @line when not 0.
std::string decrire(const JetonTexte& j) {
  std::string s = j.mot;
  if (j.debut_phrase) s += '^';
  if (j.majuscule) s += 'M';
  if (j.capitales) s += 'C';
  if (j.elide) s += '\'';
  if (j.nombre) s += "#" + std::to_string(*j.nombre);
  if (j.ligne) s += "@" + std::to_string(j.ligne);
  return s;
}

std::string decrire(const std::vector<JetonTexte>& jetons) {
  std::string s;
  for (const auto& j : jetons) s += (s.empty() ? "" : " ") + decrire(j);
  return s;
}

TEST(DecouperJetons, ElisionsHonorifiquesEtInversions) {
  // Near misses show where a rule stops: it's loses its ending but l's is an elision, Aiko-chan
  // loses its suffix but ma-san keeps it for want of a capital, and 18446744073709551615 has a
  // number while 99999999999999999999 is too large for one.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"Il vit Rin-san. Rin-san rit.", "il^M vit rinM rin^M rit"},
      {"L'épée d'Arven", "l'^' epee^ d'' arvenM"},
      {"Kenji's blade", "kenji^M blade"},
      {"it's", "it^"},
      {"l's", "l'^' s^"},
      {"jusqu'au bout", "jusqu'^' au^ bout"},
      {"qu’il lorsqu'elle", "qu'^' il^ lorsqu'' elle"},
      {"aujourd'hui", "aujourd'hui^"},
      {"— Viens, murmura-t-il.", "viens^M murmura il"},
      {"demanda-t-elle dit-il", "demanda^ elle dit il"},
      {"Aiko-chan ma-san Kenji-Sensei", "aiko^M ma-san kenjiM"},
      {"Aiko-chan-sama", "aiko-chan-sama^M"},
      {"Jean-Luc, peut-être", "jean-luc^M peut-etre"},
      {"a--b -c d- 'e f'", "a^ b c d e f"},
      {"NASA A Éa ÉLAN", "nasa^MC aM eaM elanMC"},
      {"2024 3e 99999999999999999999 18446744073709551615",
       "2024^#2024 3e 99999999999999999999 "
       "18446744073709551615#18446744073709551615"},
      {"Fin… puis: Alors? oui! Non", "fin^M puis^ alors^M oui^ non^M"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(decrire(decouper_jetons(texte, 0, true).jetons), attendu) << texte;
}

TEST(DecouperJetons, PositionsEnOctets) {
  const auto d = decouper_jetons("L'épée d’Arven", 0, true);
  // A wrong count must end the test here, because the loop below indexes the tokens.
  ASSERT_EQ(d.jetons.size(), 4u);
  // é takes two bytes, so épée runs from 2 to 8. The curly apostrophe takes three, so d’ runs from
  // 9 to 13.
  const std::vector<std::pair<std::size_t, std::size_t>> attendu = {{0, 2}, {2, 8}, {9, 13}, {13, 18}};
  for (std::size_t i = 0; i < attendu.size(); ++i) {
    EXPECT_EQ(d.jetons[i].debut, attendu[i].first) << i;
    EXPECT_EQ(d.jetons[i].fin, attendu[i].second) << i;
  }
}

TEST(DecouperJetons, LignesCompteesOuNon) {
  const auto comptees = decouper_jetons("un\ndeux\n\ntrois", 5, true);
  EXPECT_EQ(decrire(comptees.jetons), "un^@5 deux^@6 trois^@8");
  EXPECT_EQ(comptees.ligne, 8u);
  const auto non = decouper_jetons("un\ndeux\n\ntrois", 5, false);
  // The ^ on the three words shows that a line feed opens a sentence even when it is not counted.
  EXPECT_EQ(decrire(non.jetons), "un^@5 deux^@5 trois^@5");
  EXPECT_EQ(non.ligne, 5u);
  // Without any word, the lines are still counted.
  const auto sans_mot = decouper_jetons("… —\n\n« »\n", 2, true);
  EXPECT_TRUE(sans_mot.jetons.empty());
  EXPECT_EQ(sans_mot.ligne, 5u);
}

TEST(ListesDuMot, UnMotDansPlusieursListes) {
  EXPECT_EQ(listes_du_mot("empire"), MOT_LIEU | MOT_FACTION);
  // Shift 4 is the mentor class, the fifth entry of CLASSES_LIENS.
  EXPECT_EQ(listes_du_mot("maitre"), MOT_TITRE | MOT_PERSONNAGE | (MOT_LIEN << 4));
  EXPECT_EQ(listes_du_mot("frappa"), MOT_GESTE | (MOT_LIEN << 1));
  EXPECT_EQ(listes_du_mot("en"), MOT_VERS_LIEU | MOT_ANNEE);
  EXPECT_EQ(listes_du_mot("an"), MOT_VIDE | MOT_ANNEE | MOT_UNITE);
  EXPECT_EQ(listes_du_mot("l'"), MOT_PARTICULE | MOT_ARTICLE);
  EXPECT_EQ(listes_du_mot("Empire"), 0u);  // lists hold folded words
  // Its 13 bytes pass the length limit, so this word is missed by the table lookup itself, while
  // the empty word below returns before it.
  EXPECT_EQ(listes_du_mot("organisations"), 0u);
  EXPECT_EQ(listes_du_mot(""), 0u);
}

}  // namespace

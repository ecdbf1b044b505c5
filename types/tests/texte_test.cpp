/*
 * Pins the text helpers: three ways of folding for comparison, key making, shortening, numbering,
 * and handling of broken UTF-8 and control characters. The foldings look alike but differ on
 * purpose in what they keep, so the same words, such as "Straße", recur across tables with
 * different results. Lengths count characters, not bytes, which is why many rows use accents,
 * emoji or stray bytes. Each test walks its own table and shares only the small helpers below.
 */
#include "types/texte.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "types/utf8.hpp"

namespace {

struct Cas {
  std::string entree;
  std::string attendu;
};

// Counts decoded characters; size() on the string would count bytes and give 2 for "é".
std::size_t caracteres(const std::string& s) { return zarn::utf8::decoder(s).size(); }

// Repeats the alphabet, so lettres(28) ends in "ab". One byte per letter makes n both the byte and
// the character count.
std::string lettres(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

}  // namespace

// Each input character gives exactly one output character, so a position found in the folded text
// is also valid in the original. That is why spaces are neither merged nor trimmed: ", " in the
// first row becomes two spaces.
TEST(Texte, NormaliserRecherche) {
  std::vector<Cas> cas{
      {"Élodie, l'Ombre", "elodie  l ombre"},
      {"Ångström", "ångstrom"},
      {"", ""},
      {"ÀÁÂÄàáâä ÇçÈÉÊËèéêë", "aaaaaaaa cceeeeeeee"},
      {"ÍÎÏíîï ÑñÓÔÖóôö ÙÚÛÜùúûü", "iiiiii nnoooooo uuuuuuuu"},
      // Letters outside the table are only lower-cased (first character of the mapping).
      {"Ã Ì Œ Ò ß", "ã ì œ ò ß"},
      {"\u0130stanbul", "istanbul"},
      {"ΣΟΦΙΑ", "σοφια"},
      {"Kaël-42 ½ ²", "kael 42 ½ ²"},
      {"a—b🙂c\t", "a b c "},
      {"漢字カナ", "漢字カナ"},
      // A byte that is not UTF-8 counts as one character and becomes one space.
      {"a\xFF"
       "b",
       "a b"},
  };
  // Every ASCII byte, alone and between accented letters: kept, lower-cased or a space.
  std::string ascii, ascii_plie;
  // Starts at 1, leaving NUL out. Adding 32 lower-cases an ASCII capital: 'A' is 65 and 'a' is 97.
  for (int o = 1; o < 128; ++o) {
    ascii += static_cast<char>(o);
    ascii_plie += std::isupper(o) ? static_cast<char>(o + 32) : std::isalnum(o) ? static_cast<char>(o) : ' ';
  }
  cas.push_back({ascii, ascii_plie});
  cas.push_back({"É" + ascii + "é" + ascii, "e" + ascii_plie + "e" + ascii_plie});
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    const auto r = zarn::normaliser_recherche(c.entree);
    EXPECT_EQ(r, c.attendu);
    EXPECT_EQ(caracteres(r), caracteres(c.entree));
  }
}

// Runs of other characters become one underscore, the ends are trimmed, and "champ" stands in when
// nothing is left. The cut at 40 comes after trimming: 39 letters, a space and 5 letters make 45
// characters, and the first 40 end in an underscore that stays. ß gives a single s here, while Æ
// gives no letter.
TEST(Texte, CleDeLibelle) {
  const std::vector<Cas> cas{
      {"  Niveau de puissance !  ", "niveau_de_puissance"},
      {"Âge (années)", "age_annees"},
      {"!!!", "champ"},
      {"", "champ"},
      {" \t\u3000 ", "champ"},
      {"Æther", "ther"},
      {"Straße", "strase"},
      {"Ìle ÒÃÕ", "le_ao"},
      {"coût-2", "cout_2"},
      {"_a__b_", "a_b"},
      {lettres(60), lettres(40)},
      {lettres(39) + " " + lettres(5), lettres(39) + "_"},
      {"\xFF"
       "ok",
       "ok"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    EXPECT_EQ(zarn::cle_de_libelle(c.entree), c.attendu);
  }
}

// White space is merged and trimmed before measuring, and the ellipsis comes on top of max. " a  b
// " becomes "a b", three characters for a max of 2, so "a " is kept and "…" added.
TEST(Texte, TexteCourt) {
  struct CasMax {
    std::string entree;
    std::size_t max;
    std::string attendu;
  };
  const std::vector<CasMax> cas{
      {"  Une ligne\n\net  une\tautre \u00A0 ", 160, "Une ligne et une autre"},
      {"abcdef", 5, "abcde…"},
      {"abcde", 5, "abcde"},
      {"ééééé é", 5, "ééééé…"},
      {" a  b ", 2, "a …"},
      {"", 10, ""},
      {" \n ", 10, ""},
      {"abc", 0, "…"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    EXPECT_EQ(zarn::texte_court(c.entree, c.max), c.attendu);
  }
}

// The index counts from 0 and the name from 1. For UINT64_MAX the number shown is 2^64, which no
// longer fits in 64 bits; a plain index + 1 would wrap to 0.
TEST(Texte, NomNumerote) {
  struct CasIndex {
    std::string nom;
    std::uint64_t index;
    std::string attendu;
  };
  const std::vector<CasIndex> cas{{"coeur", 0, "coeur.1"},
                                  {"coeur", 1, "coeur.2"},
                                  {"", 9, ".10"},
                                  {"étape", UINT64_MAX, "étape.18446744073709551616"}};
  for (const auto& c : cas) EXPECT_EQ(zarn::nom_numerote(c.nom, c.index), c.attendu);
}

// Separators merge into one space and the ends are trimmed, unlike normaliser_recherche, so the
// length may change. Ligatures expand too: œ gives "oe" and ß gives "ss". A capital sigma ending a
// word becomes ς, which needs the neighbouring letters and not a character-by-character mapping.
TEST(Texte, PlierTexte) {
  const std::vector<Cas> cas{
      {"L'Épée du Roi-Soleil", "l epee du roi soleil"},
      {"   Œuvre   ", "oeuvre"},
      {"Straße", "strasse"},
      {"São João", "sao joao"},
      {"!!! ...", ""},
      {"", ""},
      {"Ålesund", "ålesund"},
      {"ÆTHER ÌÒÕ", "aether ioo"},
      {"ðøýþÿ āēōūłś µªº", "ðøýþÿ āēōūłś µªº"},
      {"² ³ ½ 3÷4×5", "² ³ ½ 3 4 5"},
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},
      {"a_b\tc\u200Bd", "a b c d"},
      {"e\u0301", "e"},
      {"漢字 カナ", "漢字 カナ"},
      {"\xC3(x", "x"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    EXPECT_EQ(zarn::plier_texte(c.entree), c.attendu);
  }
}

// Apostrophes and hyphens survive here, with their variants brought to one form: a curly quote or
// backquote becomes ', and _ becomes -. The accents folded also differ from plier_texte: ō and ū
// lose their macron, while ã and ñ stay.
TEST(Texte, PlierMotsCles) {
  const std::vector<Cas> cas{
      // Inner spaces stay, and the "!" leaves its own space at the end.
      {"C\u2019est  BON!", "c'est  bon "},
      {"jo_ha-kyū", "jo-ha-kyu"},
      {"Ñandú", "ñandu"},
      {"São", "são"},
      {"`a\u2018b\u2019c'", "'a'b'c'"},
      {"ÀÁÂÄ ÈÉÊË ÍÎÏ ÓÔÖŌ ÙÚÛÜŪ Ç Æ Œuvre cœur", "aaaa eeee iii oooo uuuuu c ae oeuvre coeur"},
      // Letters this folding leaves alone, where plier_texte would replace them.
      {"ãìòõñ åøł", "ãìòõñ åøł"},
      {"Straße \u1E9E", "straße ß"},
      // Each character lower-cased by itself: no final sigma.
      {"ΟΔΥΣΣΕΥΣ", "οδυσσευσ"},
      // İ lower-cases to i and a combining dot, which is no letter.
      {"\u0130zmir", "i zmir"},
      {"e\u0301t\u00E9", "e te"},
      {"a\tb\nc.d", "a b c d"},
      {"x½² 3×4", "x½² 3 4"},
      {"漢字カナ", "漢字カナ"},
      {"a\xFF"
       "b",
       "a b"},
      {"", ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    EXPECT_EQ(zarn::plier_mots_cles(c.entree), c.attendu);
  }
}

// The ellipsis counts within n, unlike in texte_court: 50 letters cut to 40 give 39 letters and
// "…". Only the ends are trimmed, and before the cut, so a space falling just before the ellipsis
// remains.
TEST(Texte, CouperTexte) {
  struct CasN {
    std::string entree;
    std::size_t n;
    std::string attendu;
  };
  const std::vector<CasN> cas{
      {"   abc   ", 40, "abc"},
      {lettres(50), 40, lettres(39) + "…"},
      {"  " + lettres(40) + "\n", 40, lettres(40)},
      {std::string(41, 'e').replace(0, 1, "é"), 40, "é" + std::string(38, 'e') + "…"},
      {lettres(38) + " xyz", 40, lettres(38) + " …"},
      {"\u3000 \u00A0", 40, ""},
      {"ab\xFF"
       "cd",
       3, "ab…"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.entree);
    const auto r = zarn::couper_texte(c.entree, c.n);
    EXPECT_EQ(r, c.attendu);
    // Measured in characters, as "…" alone takes three bytes.
    EXPECT_LE(caracteres(r), c.n);
  }
}

// A plain prefix: no trimming, no ellipsis, and an invalid byte counts as one character and is
// copied unchanged.
TEST(PremiersCaracteres, CoupeParCaracteres) {
  const std::tuple<std::string, std::size_t, std::string> cas[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"été", 2, "ét"},
      {" a ", 2, " a"},
      {"🙂🙂", 1, "🙂"},
      {"a\xff"
       "b",
       2, "a\xff"},
      {"abc", 0, ""},
  };
  for (const auto& [texte, n, attendu] : cas) EXPECT_EQ(zarn::premiers_caracteres(texte, n), attendu) << texte;
}

TEST(Utf8, RemplacerInvalidesParPartieMaximale) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Cas> cas = {
      {"", ""},
      {"déjà vu", "déjà vu"},
      {"a\x80z", "a" + r + "z"},
      // A lead byte and the continuations that could still complete it are one part.
      {"a\xE2\x82z", "a" + r + "z"},
      {"\xF0\x9F\x98", r},
      // A continuation out of the lead byte's range starts a new part.
      {"\xE0\x80\x80", r + r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xC0\xAF", r + r},
      {"\xFF\xFE", r + r},
      {"\xC3\xA9\xC3", "é" + r},
  };
  for (const auto& c : cas) EXPECT_EQ(zarn::utf8::remplacer_invalides(c.entree), c.attendu) << c.entree;
}

// Newline and tab are the controls kept. Only the escape byte of a terminal sequence goes, so
// "[31m" stays as text. Bytes that are not UTF-8 pass through, since repairing them is the work of
// remplacer_invalides.
TEST(Texte, SansControles) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL inside the string; a plain literal would end at it.
  const std::vector<Cas> cas{
      {"A\0B"s, "AB"},
      {"ligne 1\nligne 2\tfin", "ligne 1\nligne 2\tfin"},
      {"a\rb\x1b[31mc\x7f", "ab[31mc"},
      {"\u0085suite\u009f\u00a0é", "suite\u00a0é"},
      {"\xC2", "\xC2"},
      {"ab\xFF\x01"s, "ab\xFF"},
      {"", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(zarn::sans_controles(c.entree), c.attendu) << c.entree;
}

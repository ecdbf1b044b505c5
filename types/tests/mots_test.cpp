#include "types/mots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include <unicode/utf8.h>

#include "types/texte.hpp"

namespace zarn {
namespace {

TEST(CompterMots, Cas) {
  const std::pair<std::string, std::uint64_t> cas[] = {
      {"", 0},
      {" ,;:!? … « » — ", 0},
      {"C'est l’été, non ?", 3},
      {"e-mail", 1},
      {"l'homme aujourd’hui porte-monnaie 12", 4},
      {"a - b", 2},
      {"' - ’ --", 0},
      {"-a-", 1},
      {"'12'", 1},
      {"12 000", 2},
      {"12,5", 2},
      {"3e", 1},
      {"«bonjour»", 1},
      {"Ⅻ ½ ٣", 3},             // letter numbers, other numbers, Arabic-Indic digits
      {"東京に行きました", 1},  // no spaces: one run of letters
      {"東京 に 行きました", 3},
      {"안녕 하세요", 2},
      {"naïve café Straße", 3},
      {"mot\xffmot", 2},   // a byte that is not UTF-8 separates
      {"mot\xe2\x80", 1},  // a cut sequence at the end
      {"un\tdeux\nтри\u00a0четыре", 4},
      {"a\u2014b", 2},  // the em dash is no joiner
      {"a\u2018b", 2},  // nor the left quotation mark
      {"émoji 🙂 ok", 2},
  };
  for (const auto& [texte, n] : cas) EXPECT_EQ(compter_mots(texte), n) << texte;
}

TEST(CompterMots, LongTexte) {
  std::string t;
  for (int i = 0; i < 50000; ++i) t += "l’été d'un porte-monnaie, ";
  EXPECT_EQ(compter_mots(t), 150000u);
}

// The count character by character, as it was before the blocks of 64 bytes: the blocks must
// give the same count on every text.
std::uint64_t compter_mots_reference(std::string_view texte) {
  const auto* octets = reinterpret_cast<const std::uint8_t*>(texte.data());
  const auto n = static_cast<std::int64_t>(texte.size());
  std::uint64_t mots = 0;
  bool dans_un_mot = false;
  for (std::int64_t i = 0; i < n;) {
    bool lettre = false, liant = false;
    if (octets[i] < 0x80) {
      const char c = static_cast<char>(octets[i++]);
      lettre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      liant = c == '\'' || c == '-';
    } else {
      UChar32 c;
      U8_NEXT(octets, i, n, c);
      lettre = c >= 0 && alphanumerique(static_cast<char32_t>(c));
      liant = c == 0x2019;
    }
    mots += static_cast<std::uint64_t>(lettre && !dans_un_mot);
    dans_un_mot = lettre || (dans_un_mot && liant);
  }
  return mots;
}

// Pieces that matter at a block's edge: joiners on either side, characters of 2 to 4 bytes cut
// by the edge, bytes that are not UTF-8, a sequence cut short; two-byte letters, signs and digits,
// the ends of the two-byte range and overlong forms.
constexpr std::array<std::string_view, 31> MORCEAUX{
    "a",        "Z",      "7",      " ",          "'",          "-",        "\u2019",   "\u00e9",
    "\u00a0",   "\u2014", "\u6771", "\U0001F642", "\U00010400", "\xff",     "\xe2\x80", "\x80",
    "\xf0\x9f", ",",      "\n",     "--",         "''",         "mot",      "\u00df",   "\u00bb",
    "\u0663",   "\u0080", "\u07ff", "\u07fa",     "\xc0\x80",   "\xc1\xbf", "\xc3"};

TEST(CompterMots, ParBlocsCommeCaractereParCaractere) {
  std::vector<std::string> textes;
  // Every piece at every place around the first edges.
  for (std::size_t avant = 56; avant <= 72; ++avant)
    for (const auto& morceau : MORCEAUX)
      for (const char* fond : {"x", " ", "-"}) {
        std::string t;
        while (t.size() < avant) t += fond;
        t += morceau;
        t += "b'-c";
        while (t.size() < 200) t += fond;
        textes.push_back(t);
      }
  std::mt19937 alea(5);
  for (int k = 0; k < 2000; ++k) {
    std::string t;
    const std::size_t longueur = alea() % 400;
    while (t.size() < longueur) t += MORCEAUX[alea() % MORCEAUX.size()];
    textes.push_back(t);
  }
  std::string longue;
  for (int i = 0; i < 5000; ++i) longue += "l’été d'un porte-monnaie — « 12 000 » \xe2 東京 ";
  textes.push_back(longue);
  for (const auto& t : textes) ASSERT_EQ(compter_mots(t), compter_mots_reference(t)) << t;
}

}  // namespace
}  // namespace zarn

#include "types/mots.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

TEST(CompterMots, Cas) {
  const std::pair<std::string, std::uint64_t> cas[] = {
      {"", 0},
      {" ,;:!? … « » — ", 0},
      {"C'est l’été, non ?", 3},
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
      {"Ⅻ ½ ٣", 3},                  // letter numbers, other numbers, Arabic-Indic digits
      {"東京に行きました", 1},         // no spaces: one run of letters
      {"東京 に 行きました", 3},
      {"안녕 하세요", 2},
      {"naïve café Straße", 3},
      {"mot\xffmot", 2},             // a byte that is not UTF-8 separates
      {"mot\xe2\x80", 1},            // a cut sequence at the end
      {"un\tdeux\nтри\u00a0четыре", 4},
      {"a\u2014b", 2},               // the em dash is no joiner
      {"a\u2018b", 2},               // nor the left quotation mark
      {"émoji 🙂 ok", 2},
  };
  for (const auto& [texte, n] : cas) EXPECT_EQ(compter_mots(texte), n) << texte;
}

TEST(CompterMots, LongTexte) {
  std::string t;
  for (int i = 0; i < 50000; ++i) t += "l’été d'un porte-monnaie, ";
  EXPECT_EQ(compter_mots(t), 150000u);
}

}  // namespace
}  // namespace zarn

#include "types/ponctuation_dictee.hpp"

#include <gtest/gtest.h>

using zarn::appliquer_ponctuation_dictee;

namespace {

struct Cas {
  std::string_view langue;
  std::string_view dicte;
  std::string_view attendu;
};

}  // namespace

TEST(PonctuationDictee, ExemplesParLangue) {
  const Cas cas[] = {
      // French: the no-break space before : (a narrow one before ? ! ;) and the capital after a full
      // stop or a line break.
      {"fr", "il pleut point il fait froid virgule non", "il pleut. Il fait froid, non"},
      {"fr", "tu viens point d'interrogation", "tu viens\u202f?"},
      // The spoken words may come parted by no-break spaces.
      {"fr", "tu viens\u00a0point\u202fd'interrogation", "tu viens\u202f?"},
      {"fr", "quelle surprise point d'exclamation", "quelle surprise\u202f!"},
      {"fr", "Bonjour à la ligne merci", "Bonjour\nMerci"},
      {"fr", "Bonjour a la ligne merci", "Bonjour\nMerci"},
      {"fr", "fin nouveau paragraphe suite", "fin\n\nSuite"},
      {"fr", "liste deux points pain point-virgule lait point virgule oeufs deux-points",
       "liste\u00a0: pain\u202f; lait\u202f; oeufs\u00a0:"},
      {"fr", "point d'exclamation", "\u202f!"},
      {"fr", "le point de vue", "le. De vue"},
      {"fr", "Virgule, POINT.", "."},
      {"fr", "oui, point", "oui."},
      {"fr", "virgule point", "."},
      {"fr", "oui. à la ligne", "oui.\n"},
      {"fr", "à la ligne à la ligne", "\n\n"},
      {"fr", "école point été", "école. Été"},
      {"fr", "rue point ßtraße", "rue. SStraße"},
      {"fr", "a  \t b\n\nc\u00a0d\u3000e", "a b c d e"},
      {"fr", "", ""},
      {"fr", " \n\t ", ""},
      // English: no space before the sign.
      {"en", "are you coming question mark", "are you coming?"},
      {"en", "stop full stop go period done comma ok colon a semicolon b exclamation mark",
       "stop. Go. Done, ok: a; b!"},
      {"en", "one new line two new paragraph three", "one\nTwo\n\nThree"},
      {"en-US", "yes comma", "yes,"},
      // Spanish: "punto y aparte" is a full stop and a line break; "punto y coma" before "punto".
      {"es", "hola coma adiós punto y aparte bien", "hola, adiós.\nBien"},
      {"es", "sí, punto y aparte", "sí.\n"},
      {"es", "uno punto y coma dos dos puntos tres punto", "uno; dos: tres."},
      {"es", "qué signo de interrogación ah signo de exclamación nueva línea fin", "qué? Ah!\nFin"},
      {"es", "nueva linea", "nueva linea"},
      // Portuguese: no paragraph phrase.
      {"pt", "olá vírgula tudo bem ponto de interrogação sim ponto final não ponto", "olá, tudo bem? Sim. Não."},
      {"pt", "a ponto e vírgula b dois pontos c nova linha d ponto de exclamação", "a; b: c\nD!"},
      // German.
      {"de", "hallo komma wie geht's fragezeichen gut punkt neuer absatz ja", "hallo, wie geht's? Gut.\n\nJa"},
      {"de-DE", "a doppelpunkt b semikolon c ausrufezeichen neue zeile d", "a: b; c!\nD"},
      // Italian.
      {"it", "ciao virgola come stai punto interrogativo bene punto a capo sì", "ciao, come stai? Bene.\nSì"},
      {"it", "x punto e virgola y due punti z punto esclamativo", "x; y: z!"},
      // Unknown codes use French, spacing rule included.
      {"EN", "yes question mark", "yes question mark"},
      {"EN", "oui point d'interrogation", "oui\u202f?"},
      {"", "a deux points b", "a\u00a0: b"},
      {"x", "a virgule b", "a, b"},
      {"ja", "a point b", "a. B"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(appliquer_ponctuation_dictee(c.dicte, c.langue), c.attendu) << c.langue << " « " << c.dicte << " »";
}

// Phrases match whole words only; a phrase inside a longer word stays a word.
TEST(PonctuationDictee, SansCorrespondance) {
  const Cas cas[] = {
      {"fr", "virgules pointillé", "virgules pointillé"},
      {"fr", "a-la-ligne", "a-la-ligne"},
      {"fr", "point-d'interrogation", "point-d'interrogation"},
      {"it", "acapo", "acapo"},
      {"de", "Punktzahl (Punkt)", "Punktzahl."},
  };
  for (const auto& c : cas) EXPECT_EQ(appliquer_ponctuation_dictee(c.dicte, c.langue), c.attendu) << c.dicte;
}

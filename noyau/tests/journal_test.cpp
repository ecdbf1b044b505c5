/*
 * Uses tables of cases to pin down which events a filter text lets through and what text an event
 * turns into. Directives go through lire_filtre, and the filter it yields is asked about a level
 * and a target. Events go through formater, whose line is compared whole, then sans_controles is
 * held to the same escapes on the message alone.
 */
#include "noyau/journal.hpp"

#include <gtest/gtest.h>

using namespace zarn::journal;

// The directive for zarn_serveur::jeton beats the one for its parent: trace passes there although
// zarn_serveur is off. A target covers its own name and what follows it after "::", so
// zarn_serveurx falls back to the bare warn. An empty text acts as info.
TEST(Journal, FiltreDeDirectives) {
  struct Cas {
    std::string directives;
    bool ok;
    Niveau niveau;
    std::string cible;
    bool passe;
  };
  std::vector<Cas> cas{
      {"", true, Niveau::Info, "zarn_serveur", true},
      {"", true, Niveau::Debug, "zarn_serveur", false},
      {"warn", true, Niveau::Info, "zarn_serveur", false},
      {"warn,zarn_serveur=debug", true, Niveau::Debug, "zarn_serveur::jeton", true},
      {"warn,zarn_serveur=debug", true, Niveau::Debug, "zarn_serveurx", false},
      {"info,zarn_serveur=off,zarn_serveur::jeton=trace", true, Niveau::Trace, "zarn_serveur::jeton", true},
      {"info,zarn_serveur=off,zarn_serveur::jeton=trace", true, Niveau::Error, "zarn_serveur", false},
      {"zarn_serveur=bavard", false, Niveau::Info, "", false},
      {"=info", false, Niveau::Info, "", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.directives + " / " + c.cible);
    auto lu = lire_filtre(c.directives);
    EXPECT_EQ(lu.ok, c.ok);
    // A refused text gives no filter to ask, so the level and target of those rows play no part.
    if (lu.ok) {
      EXPECT_EQ(lu.filtre.laisse_passer(c.niveau, c.cible), c.passe);
    }
  }
}

// The space in "a b" brings the quotes; a value without one goes bare.
TEST(Journal, LigneAvecChamps) {
  Evenement e{Niveau::Info, "zarn_serveur", "copie faite", {{"fichier", "zarn-1.sqlite"}, {"raison", "a b"}}};
  EXPECT_EQ(formater(e), "zarn_serveur: copie faite fichier=zarn-1.sqlite raison=\"a b\"");
}

// Whatever a message or a field holds (a folder's name, a server's reply), the event stays one
// line: control characters, C1 ones and the Unicode line separators are written as escapes.
TEST(Journal, UnEvenementResteUneLigne) {
  struct Cas {
    std::string message;
    std::string champ;
    std::string ligne;
  };
  const std::vector<Cas> cas{
      {"Dossier de données : /tmp/a\nINFO zarn_serveur: Ouvre Zarn dans le navigateur : http://127.0.0.1:1/", "x",
       "zarn_serveur: Dossier de données : /tmp/a\\nINFO zarn_serveur: Ouvre Zarn dans le navigateur : "
       "http://127.0.0.1:1/ raison=x"},
      {"a\rb\tc", "d\re", "zarn_serveur: a\\rb\\tc raison=\"d\\re\""},
      {"\x1b[2Kfaux", "\x1b[31m", "zarn_serveur: \\u{1b}[2Kfaux raison=\"\\u{1b}[31m\""},
      {std::string("nul\0!", 5), "\x7f", "zarn_serveur: nul\\u{0}! raison=\"\\u{7f}\""},
      {"c1\xC2\x85ligne", "\xE2\x80\xA8", "zarn_serveur: c1\\u{85}ligne raison=\"\\u{2028}\""},
      {"para\xE2\x80\xA9graphe", "\xE2\x80\xA6", "zarn_serveur: para\\u{2029}graphe raison=\xE2\x80\xA6"},
      // What only looks like them stays as it is: "é", "…", a cut sequence, a lone backslash.
      {"été \\n \xC2", "\xC3\xA9t\xC3\xA9", "zarn_serveur: été \\n \xC2 raison=été"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.ligne);
    const auto ligne = formater({Niveau::Warn, "zarn_serveur", c.message, {{"raison", c.champ}}});
    EXPECT_EQ(ligne, c.ligne);
    // 14 is the length of "zarn_serveur: ", so the cut runs from the start of the message to the
    // last " raison=".
    EXPECT_EQ(sans_controles(c.message), ligne.substr(14, ligne.rfind(" raison=") - 14));
  }
}

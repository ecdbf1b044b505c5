#include "noyau/journal.hpp"

#include <gtest/gtest.h>

using namespace zarn::journal;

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
    if (lu.ok) {
      EXPECT_EQ(lu.filtre.laisse_passer(c.niveau, c.cible), c.passe);
    }
  }
}

TEST(Journal, LigneAvecChamps) {
  Evenement e{Niveau::Info, "zarn_serveur", "copie faite", {{"fichier", "zarn-1.sqlite"}, {"raison", "a b"}}};
  EXPECT_EQ(formater(e), "zarn_serveur: copie faite fichier=zarn-1.sqlite raison=\"a b\"");
}

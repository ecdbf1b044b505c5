/*
 * Checks the two ways the program reaches the desktop: a store of secrets by name, in memory or in
 * the system's keyring, and an opener that hands web links to an outside program. The environment
 * picks which implementation each factory returns, so the tests set variables before they build
 * anything. The keyring is tried only with its session bus out of reach, and the browser is
 * replaced by a script that writes down what it was given.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "kit_test/repertoire.hpp"
#include "noyau/journal.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"

namespace zarn {
namespace {

TEST(CoffreMemoire, LireEcrireEffacer) {
  CoffreMemoire c;
  EXPECT_FALSE(c.lire_coffre("ia_openrouter"));
  // The spaces around the value must come back untouched: the store does not trim what it is
  // given.
  EXPECT_TRUE(c.ecrire_coffre("ia_openrouter", " sk "));
  EXPECT_EQ(c.lire_coffre("ia_openrouter"), " sk ");
  EXPECT_TRUE(c.ecrire_coffre("cle", "autre"));
  EXPECT_EQ(c.lire_coffre("ia_openrouter"), " sk ");
  EXPECT_TRUE(c.ecrire_coffre("ia_openrouter", "sk2"));
  EXPECT_EQ(c.lire_coffre("ia_openrouter"), "sk2");
  c.effacer_coffre("ia_openrouter");
  // Erasing an entry already gone must do nothing.
  c.effacer_coffre("ia_openrouter");
  EXPECT_FALSE(c.lire_coffre("ia_openrouter"));
  c.refuser_ecritures(true);
  EXPECT_FALSE(c.ecrire_coffre("x", "y"));
  EXPECT_FALSE(c.lire_coffre("x"));
}

TEST(CoffreSysteme, SansServiceDeSecretsEchoueSansFichier) {
  // No session bus: the vault must fail like an absent store, and leave no file anywhere.
  test::RepertoireTemporaire rep;
  // The socket path names nothing, so connecting fails; HOME and the runtime directory point at
  // the same empty folder, where a fallback file would show in the last check.
  test::Variable a("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (rep.chemin() / "absent").string());
  test::Variable b("DISPLAY", std::nullopt);
  test::Variable c("HOME", rep.chemin().string());
  test::Variable d("XDG_RUNTIME_DIR", rep.chemin().string());
  CoffreSysteme coffre;
  EXPECT_FALSE(coffre.ecrire_coffre("zarn-test", "secret"));
  EXPECT_FALSE(coffre.lire_coffre("zarn-test"));
  coffre.effacer_coffre("zarn-test");
  EXPECT_TRUE(std::filesystem::is_empty(rep.chemin()));
}

TEST(CreerCoffre, Choix) {
  {
    test::Variable v("ZARN_COFFRE", "memoire");
    EXPECT_NE(dynamic_cast<const CoffreMemoire*>(creer_coffre().get()), nullptr);
  }
  test::Variable v("ZARN_COFFRE", std::nullopt);
  EXPECT_NE(dynamic_cast<const CoffreSysteme*>(creer_coffre().get()), nullptr);
}

TEST(Ouvreur, SeulementHttpEtHttps) {
  const std::pair<std::string, bool> cas[] = {
      {"https://exemple.org/a b\"c", true}, {"http://", true},
      {"HTTP://exemple.org", false},        {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},       {"exemple.org", false},
      {"ms-settings:privacy", false},
  };
  for (const auto& [a, ok] : cas) EXPECT_EQ(adresse_ouvrable(a), ok) << a;
}

TEST(Ouvreur, JournalNotePlutotQuOuvrir) {
  journal::Capture capture;
  OuvreurJournal o;
  o.ouvrir("https://exemple.org/x");
  o.ouvrir("file:///x");
  EXPECT_EQ(o.liens(), std::vector<std::string>{"https://exemple.org/x"});
  EXPECT_TRUE(capture.contient("https://exemple.org/x"));
  test::Variable v("ZARN_OUVREUR", "journal");
  EXPECT_NE(dynamic_cast<const OuvreurJournal*>(creer_ouvreur().get()), nullptr);
}

TEST(Ouvreur, LanceLeProgrammeSansShellUnSeulArgumentSansDescripteurs) {
  test::RepertoireTemporaire rep;
  const auto script = rep.chemin() / "ouvrir";
  const auto sortie = rep.chemin() / "sortie";
  {
    std::ofstream f(script);
    // The script writes to `tmp` and then renames it, so the loop waiting for `sortie` cannot read
    // a half-written file.
    f << "#!/bin/sh\n"
         "d=$(dirname \"$0\")\n"
         "{ echo \"$#\"; printf '%s\\n' \"$1\"; ls /proc/$$/fd; } > \"$d/tmp\"\n"
         "mv \"$d/tmp\" \"$d/sortie\"\n";
  }
  ::chmod(script.c_str(), 0700);
  // A descriptor without close-on-exec, as a careless library might leave one.
  const int fuite = ::dup2(::open("/dev/null", O_RDONLY), 57);
  ASSERT_EQ(fuite, 57);
  programme_ouvreur(script.string());
  const std::string lien = "https://exemple.org/a b?c=\"d\"&e=$(touch x);f";
  OuvreurNavigateur().ouvrir(lien);
  OuvreurNavigateur().ouvrir("file:///etc/passwd");
  // Opening does not wait for the program; the loop allows 200 × 50 ms, 10 seconds, after which
  // the empty count fails against "1".
  for (int i = 0; i < 200 && !std::filesystem::exists(sortie); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The program's name outlives this test, so it is put back before the checks.
  programme_ouvreur("xdg-open");
  ::close(fuite);
  std::ifstream f(sortie);
  std::string nombre, recu, fd;
  std::getline(f, nombre);
  std::getline(f, recu);
  EXPECT_EQ(nombre, "1");
  EXPECT_EQ(recu, lien);
  while (std::getline(f, fd)) EXPECT_NE(fd, "57");
  EXPECT_FALSE(std::filesystem::exists(rep.chemin() / "x"));
}

}  // namespace
}  // namespace zarn

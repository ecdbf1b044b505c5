// A test program, never installed: Zarn headless whose vault is in memory and holds the first read
// of one entry until the test lets it go, as a locked keyring does while it asks the author, so
// that process tests see what waits on the vault and what must not.
//
//   ZARN_COFFRE_RETENU  the entry: its first read prints "coffre retenu : <entry>", then waits for
//                       SIGUSR1 (one sent earlier is kept until then)
#include <signal.h>

#include <iostream>

#include "app/essai/servir_essai.hpp"
#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/plateforme/tests/coffre_retenu.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  // The server starts the running program as its sound capture's child.
  if (const auto capture = zarn::servir_si_capture_son(argc, argv)) return *capture;
  journal::installer();
  lancement::bloquer_signaux_arret();
  const auto entree = lire_variable("ZARN_COFFRE_RETENU").value_or("");
  if (entree.empty()) {
    std::cerr << "Error: ZARN_COFFRE_RETENU attend le nom d'une entrée du coffre" << std::endl;
    return 2;
  }
  // Blocked in every thread started from here: the held read alone takes it.
  sigset_t liberation;
  sigemptyset(&liberation);
  sigaddset(&liberation, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &liberation, nullptr);
  lancement::OptionsDemarrage options;
  options.coffre = std::make_shared<test::CoffreRetenu>(entree, [entree, liberation] {
    std::cout << "coffre retenu : " << entree << std::endl;
    int signal = 0;
    sigwait(&liberation, &signal);
  });
  return servir_programme_essai(std::move(options));
}

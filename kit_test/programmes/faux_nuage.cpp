// The cloud stand-in as a process, for browser tests: prints its address on one line
// ("faux nuage : http://127.0.0.1:<port>") and serves until SIGTERM or SIGINT. Tests steer it
// through POST /_faux/panne, /_faux/effacer_pannes, /_faux/expirer, /_faux/page,
// /_faux/refuser_connexion {refuser}, /_faux/agent {texte} and read GET /_faux/etat. A browser that
// opens the studio's sign-in link gets the service's redirect back to the studio with a ticket.
#include <csignal>
#include <iostream>

#include "kit_test/faux_nuage.hpp"

int main() {
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGTERM);
  sigaddset(&signaux, SIGINT);
  // Blocked before any thread starts, so every thread leaves them to sigwait.
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  zarn::test::FauxNuage nuage;
  std::cout << "faux nuage : " << nuage.adresse() << std::endl;
  int recu = 0;
  sigwait(&signaux, &recu);
  return 0;
}

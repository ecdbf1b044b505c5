// The cloud stand-in as a process, for browser tests: prints its address on one line
// ("faux nuage : http://127.0.0.1:<port>") and serves until SIGTERM, SIGINT or the end of its standard input. Tests
// steer it through POST /_faux/panne, /_faux/effacer_pannes, /_faux/expirer, /_faux/page,
// /_faux/refuser_connexion {refuser}, /_faux/agent {texte}, /_faux/deposer
// {appareil, donnees}, /_faux/retenir {retenir} (fetches wait while held) and read GET /_faux/etat. A browser that
// opens the studio's sign-in link gets the service's redirect back to the studio with a ticket.
#include <iostream>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/programme_faux.hpp"

int main() {
  const sigset_t arret = zarn::test::bloquer_arret();
  zarn::test::FauxNuage nuage;
  std::cout << "faux nuage : " << nuage.adresse() << std::endl;
  zarn::test::attendre_arret(arret);
  return 0;
}

// The Google stand-in as a process, for browser tests: prints its address on one line
// ("faux google : http://127.0.0.1:<port>") and serves until SIGTERM, SIGINT or the end of its
// standard input. Tests steer it through POST /_faux/panne, /_faux/effacer_pannes, /_faux/expirer, /_faux/horloge {ms},
// /_faux/code {code, defi, sub, email}, /_faux/deposer {nom, proprietes, contenu} and read
// GET /_faux/etat (tokens, revocation, files).
#include <iostream>

#include "kit_test/faux_google.hpp"
#include "kit_test/programme_faux.hpp"

int main() {
  const sigset_t arret = zarn::test::bloquer_arret();
  zarn::test::FauxGoogle google;
  std::cout << "faux google : " << google.adresse() << std::endl;
  zarn::test::attendre_arret(arret);
  return 0;
}

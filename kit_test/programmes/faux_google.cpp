// The Google stand-in as a process, for browser tests: prints its address on one line
// ("faux google : http://127.0.0.1:<port>") and serves until SIGTERM or SIGINT. Tests steer it
// through POST /_faux/panne, /_faux/effacer_pannes, /_faux/expirer, /_faux/horloge {ms},
// /_faux/code {code, defi, sub, email}, /_faux/deposer {nom, proprietes, contenu} and read
// GET /_faux/etat (tokens, revocation, files).
#include <iostream>

#include "kit_test/attente_signal.hpp"
#include "kit_test/faux_google.hpp"

int main() {
  const zarn::test::AttenteSignal arret;
  zarn::test::FauxGoogle google;
  std::cout << "faux google : " << google.adresse() << std::endl;
  arret.attendre();
  return 0;
}

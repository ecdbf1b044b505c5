// The music service stand-ins as a program of their own, for the browser tests: prints one line
// "faux_musique {"comptes":"http://127.0.0.1:<port>","api":"http://127.0.0.1:<port>"}" and
// serves until SIGTERM or SIGINT, or until its standard input closes when that is a pipe (the
// test that started it ended, or died). The accounts fake checks the tokens the API fake
// accepts; both take faults and states on their "/_faux/..." routes.
#include <iostream>

#include "kit_test/faux_musique.hpp"
#include "kit_test/programme_faux.hpp"

int main() {
  using namespace zarn;
  const sigset_t arret = test::bloquer_arret();

  test::FauxComptesMusique comptes;
  test::FauxApiMusique api(&comptes);
  json::JsonOrdonne adresses = {{"comptes", comptes.adresse()}, {"api", api.adresse()}};
  std::cout << "faux_musique " << json::ecrire(adresses) << std::endl;

  test::attendre_arret(arret);
  return 0;
}

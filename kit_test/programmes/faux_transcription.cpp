// The transcription service stand-in as a program of its own, for the browser tests: prints one
// line "faux_transcription {"adresse":"http://127.0.0.1:<port>"}" and serves until SIGTERM or
// SIGINT, or until its standard input closes when that is a pipe. Driven through its "/_faux/..."
// control routes.
#include <iostream>

#include "kit_test/faux_transcription.hpp"
#include "kit_test/programme_faux.hpp"
#include "types/json.hpp"

int main() {
  using namespace zarn;
  const sigset_t arret = test::bloquer_arret();
  test::FauxTranscription faux;
  std::cout << "faux_transcription " << json::ecrire(json::JsonOrdonne{{"adresse", faux.adresse()}}) << std::endl;
  test::attendre_arret(arret);
  return 0;
}

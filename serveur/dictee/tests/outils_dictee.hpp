#pragma once
// What the cloud dictation tests share: the client settings that point at the fake transcription
// service with short time-outs, and the address of a port where nothing answers.
#include <string>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/faux_transcription.hpp"
#include "serveur/dictee/client_cloud.hpp"

namespace zarn::dictee::essai {

inline ReglagesClientDictee reglages_vers(const std::string& adresse) {
  ReglagesClientDictee r;
  r.adresse = adresse;
  r.connexion = std::chrono::milliseconds(2000);
  r.total = std::chrono::milliseconds(1500);
  return r;
}

// The base address of a loopback port held bound where nothing listens.
inline std::string adresse_fermee(const zarn::test::PortFerme& port) {
  return "http://127.0.0.1:" + std::to_string(port.port());
}

}  // namespace zarn::dictee::essai

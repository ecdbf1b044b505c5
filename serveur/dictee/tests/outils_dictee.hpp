#pragma once
// What the cloud dictation tests share: a fake transcription service and the client settings that
// point at it with short time-outs, and the address of a port where nothing answers.
#include <string>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/faux_serveur.hpp"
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

// The fields of a multipart body in order, as (name, value) pairs; the file part's value is its
// headers line and content.
inline std::vector<std::pair<std::string, std::string>> parties(const std::string& corps, const std::string& limite) {
  std::vector<std::pair<std::string, std::string>> r;
  const std::string debut = "--" + limite + "\r\n";
  std::size_t i = 0;
  while ((i = corps.find(debut, i)) != std::string::npos) {
    i += debut.size();
    const auto fin_entetes = corps.find("\r\n\r\n", i);
    const auto suivante = corps.find("\r\n--" + limite, fin_entetes);
    const std::string entetes = corps.substr(i, fin_entetes - i);
    const auto nom = entetes.find("name=\"") + 6;
    r.emplace_back(entetes.substr(nom, entetes.find('"', nom) - nom),
                   corps.substr(fin_entetes + 4, suivante - fin_entetes - 4));
    i = suivante;
  }
  return r;
}

}  // namespace zarn::dictee::essai

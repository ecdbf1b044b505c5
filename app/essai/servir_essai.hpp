#pragma once
// The end of every test build of Zarn (app/essai/): start headless with the given pieces on the
// data folder and port of the environment, print the start address as `zarn` does, serve until
// SIGINT or SIGTERM. The caller has installed the log and blocked the stop signals.
#include <iostream>
#include <utility>

#include "app/entree.hpp"
#include "noyau/environnement.hpp"
#include "serveur/lancement/demarrage.hpp"

namespace zarn {

inline int servir_programme_essai(lancement::OptionsDemarrage options) {
  auto donnees =
      entree::choisir_donnees(lire_variable("ZARN_DONNEES"), lire_variable("XDG_DATA_HOME"), lire_variable("HOME"));
  auto port = entree::lire_port(lire_variable("ZARN_PORT"));
  if (!port) {
    std::cerr << "Error: " << port.error() << std::endl;
    return 1;
  }
  auto lance = lancement::demarrer_serveur(donnees, *port, std::move(options));
  if (!lance) {
    std::cerr << "Error: " << lance.error().debug << std::endl;
    return 1;
  }
  // garde l'espace ordinaire : des scripts attendent cette ligne telle quelle.
  std::cout << "Ouvre Zarn dans le navigateur : " << lance->url << std::endl;
  lancement::servir_sans_fenetre(*lance);
  return 0;
}

}  // namespace zarn

#pragma once
// The end of every test build of Zarn (app/essai/): start headless with the given pieces on the
// data folder and port of the environment, print the start address as `zarn` does, serve until
// SIGINT or SIGTERM. The caller has installed the log and blocked the stop signals.
#include <iostream>
#include <utility>

#include "app/entree.hpp"
#include "serveur/lancement/demarrage.hpp"
#include "serveur/plateforme/capture_enfant.hpp"

namespace zarn {

inline int servir_programme_essai(lancement::OptionsDemarrage options) {
  const auto lieu = entree::lieu_du_serveur();
  if (!lieu) {
    std::cerr << "Error: " << lieu.error() << std::endl;
    return 1;
  }
  auto lance = lancement::demarrer_serveur(lieu->donnees, lieu->port, std::move(options));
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

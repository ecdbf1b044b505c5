#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/entree.hpp"
#include "app/fenetre.hpp"
#include "app/lecteur_pdf.hpp"
#include "import/lecture/pdf.hpp"
#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/lancement/demarrage.hpp"
#include "serveur/lancement/memoire.hpp"
#include "serveur/plateforme/capture_enfant.hpp"
#include "serveur/plateforme/ouvreur.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  // The PDF reader's child: nothing of the studio starts, no log, no data directory.
  if (argc == 3 && std::string_view(argv[1]) == ARGUMENT_LECTEUR_PDF)
    return servir_lecteur_pdf(argv[2], lecteur_pdf::lire_par_module);
  // The sound capture's child: the same, its stream written on standard output.
  if (const auto capture = servir_si_capture_son(argc, argv)) return *capture;
  // Before any thread exists: the allocator's arenas, and only the headless wait sees Ctrl-C and
  // SIGTERM.
  lancement::regler_memoire();
  journal::installer();
  lancement::bloquer_signaux_arret();

  const auto lieu = entree::lieu_du_serveur();
  if (!lieu) {
    std::cerr << "Error: " << journal::sans_controles(lieu.error()) << std::endl;
    return 1;
  }
  const auto& donnees = lieu->donnees;

  auto lance = lancement::demarrer_serveur(donnees, lieu->port);
  if (!lance) {
    // A folder's name with a line break in it must not add a line of its own.
    std::cerr << "Error: " << journal::sans_controles(lance.error().debug) << std::endl;
    return 1;
  }

  std::vector<std::string> arguments(argv, argv + argc);
  std::error_code ec;
  auto courant = std::filesystem::current_path(ec);
  std::string adresse = lance->url + entree::fragment_fichier_zarn(arguments, courant);

  if (entree::sans_fenetre(lire_variable("ZARN_SANS_FENETRE"))) {
    // garde l'espace ordinaire : des scripts attendent cette ligne telle quelle.
    std::cout << "Ouvre Zarn dans le navigateur : " << adresse << std::endl;
    lancement::servir_sans_fenetre(*lance);
    return 0;
  }
  // With a window, the window's loop takes Ctrl-C and SIGTERM and runs the shutdown.
  auto ouvreur = creer_ouvreur();
  auto echec = fenetre::lancer_fenetre({.donnees = donnees,
                                        .adresse = adresse,
                                        .url_serveur = lance->url,
                                        .arret = [&lance] { lancement::arreter_serveur(*lance); },
                                        .ouvrir_lien = [ouvreur](const std::string& a) { ouvreur->ouvrir(a); },
                                        .peripheriques_factices = false});
  // Only a window or view that could not be made comes back here: no shutdown copy then.
  if (lance->serveur) lance->serveur->arreter();
  std::cerr << "Error: " << journal::sans_controles(debug_erreur(echec)) << std::endl;
  return 1;
}

// Build-time tool: writes the command language as JSON for the web front end, so the
// C++ tables stay the one source of the catalogue.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "types/commandes/exportation.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage : exporter_commandes <fichier.json>\n";
    return 2;
  }
  const std::filesystem::path cible(argv[1]);
  std::error_code erreur;
  if (cible.has_parent_path()) std::filesystem::create_directories(cible.parent_path(), erreur);
  // Written beside, then renamed, so an interrupted build never leaves half a file.
  const std::filesystem::path provisoire = cible.string() + ".part";
  {
    std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
    sortie << zarn::json::ecrire(zarn::vocabulaire_commandes_json()) << '\n';
    if (!sortie) {
      std::cerr << "écriture impossible : " << provisoire << '\n';
      return 1;
    }
  }
  std::filesystem::rename(provisoire, cible, erreur);
  if (erreur) {
    std::cerr << "renommage impossible : " << cible << " (" << erreur.message() << ")\n";
    return 1;
  }
  return 0;
}

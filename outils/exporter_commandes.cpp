// Build-time tool: writes the command language as JSON for the web front end, so the
// C++ tables stay the one source of the catalogue.
#include <cstdio>

#include "outils/sortie_export.hpp"
#include "types/commandes/exportation.hpp"
#include "types/json.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : %s <fichier.json>\n", argv[0]);
    return 2;
  }
  return zarn::outils::ecrire_export(argv[1], zarn::json::ecrire(zarn::vocabulaire_commandes_json()) + "\n");
}

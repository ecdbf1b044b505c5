// Build step: writes the vocabulary tables as JSON for the web front end.
// Usage: zarn_exporter_vocabulaire <output file>
#include <cstdio>

#include "outils/sortie_export.hpp"
#include "types/json.hpp"
#include "types/vocabulaire.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : %s <fichier de sortie>\n", argv[0]);
    return 2;
  }
  return zarn::outils::ecrire_export(argv[1], zarn::json::ecrire(zarn::vocabulaire_json()) + "\n");
}

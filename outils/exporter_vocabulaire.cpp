// Build step: writes the vocabulary tables as JSON for the web front end.
// Usage: zarn_exporter_vocabulaire <output file>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "types/json.hpp"
#include "types/vocabulaire.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : %s <fichier de sortie>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path cible = argv[1];
  std::error_code ec;
  if (cible.has_parent_path()) std::filesystem::create_directories(cible.parent_path(), ec);

  // Written beside the target then renamed, so a failed run never leaves a half file.
  auto provisoire = cible;
  provisoire += ".tmp";
  const std::string texte = zarn::json::ecrire(zarn::vocabulaire_json()) + "\n";
  {
    std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
    sortie.write(texte.data(), static_cast<std::streamsize>(texte.size()));
    if (!sortie.flush()) {
      std::fprintf(stderr, "écriture impossible : %s\n", provisoire.c_str());
      return 1;
    }
  }
  std::filesystem::rename(provisoire, cible, ec);
  if (ec) {
    std::fprintf(stderr, "renommage impossible : %s (%s)\n", cible.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}

#pragma once
// Where the test data files of this folder are, from CTest's environment or this source's path.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zarn::test {

inline std::filesystem::path dossier_tests_types() {
  if (const char* racine = std::getenv("ZARN_RACINE_SOURCES")) return std::filesystem::path(racine) / "types" / "tests";
  return std::filesystem::path(__FILE__).parent_path();
}

inline std::string lire_fichier_test(const std::string& nom) {
  std::ifstream entree(dossier_tests_types() / nom, std::ios::binary);
  std::ostringstream contenu;
  contenu << entree.rdbuf();
  return contenu.str();
}

}  // namespace zarn::test

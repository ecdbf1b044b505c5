#pragma once
// The build-time exports' one way to write their file: left untouched when the text is the same,
// so that the front end, which depends on it, is not rebuilt for a change that exports nothing new;
// else written beside the target and renamed, so that a failed run never leaves half a file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace zarn::outils {

// 0 when the file holds `texte` (written or already there), 1 with a message on stderr otherwise.
inline int ecrire_export(const std::filesystem::path& cible, const std::string& texte) {
  std::error_code ec;
  if (cible.has_parent_path()) std::filesystem::create_directories(cible.parent_path(), ec);
  {
    std::ifstream avant(cible, std::ios::binary);
    if (avant && std::string(std::istreambuf_iterator<char>(avant), {}) == texte) return 0;
  }
  auto provisoire = cible;
  provisoire += ".tmp";
  {
    std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
    sortie.write(texte.data(), static_cast<std::streamsize>(texte.size()));
    if (!sortie.flush()) {
      std::fprintf(stderr, "écriture impossible : %s\n", provisoire.c_str());
      return 1;
    }
  }
  std::filesystem::rename(provisoire, cible, ec);
  if (ec) {
    std::fprintf(stderr, "renommage impossible : %s (%s)\n", cible.c_str(), ec.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace zarn::outils

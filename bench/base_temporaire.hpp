/*
 * Makes a unique folder under the system's temporary directory and opens a database in it;
 * destruction lets go of the database handle before deleting the folder and its contents.
 */
#pragma once
// A migrated database in a fresh temporary folder, removed with the object.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "noyau/base/base.hpp"

namespace zarn::bench {

struct BaseTemporaire {
  std::filesystem::path dossier;
  BasePartagee base;

  BaseTemporaire() {
    std::string modele = (std::filesystem::temp_directory_path() / "zarn-bench-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) throw std::runtime_error("dossier temporaire impossible");
    dossier = modele;
    auto b = ouvrir_base(dossier);
    if (!b) throw std::runtime_error(debug_erreur(b.error()));
    base = *b;
  }
  ~BaseTemporaire() {
    base = {};
    std::error_code ec;
    std::filesystem::remove_all(dossier, ec);
  }
  // A copy would share the folder, and whichever object died first would delete it under the
  // other.
  BaseTemporaire(const BaseTemporaire&) = delete;
  BaseTemporaire& operator=(const BaseTemporaire&) = delete;
};

}  // namespace zarn::bench

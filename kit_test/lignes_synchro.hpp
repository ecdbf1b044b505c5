#pragma once
// The synchronised rows of a database as the devices exchange them, for comparing devices that
// should have converged: every live row of the synchronised tables by table and uuid, its columns
// as a change carries them (references as the referenced rows' uuids, pictures in base64), so that
// two devices compare equal whatever their local row ids.
#include <filesystem>
#include <map>
#include <string>

#include "noyau/base/connexion.hpp"

namespace zarn::test {

// Table -> uuid -> the row's columns as compact JSON.
using LignesSynchro = std::map<std::string, std::map<std::string, std::string>>;

// A row without its registration, or that cannot be read, fails the current test.
LignesSynchro lignes_synchronisees(Connexion& c);
// The same from a database file that no program has open any more (its Zarn stopped).
LignesSynchro lignes_synchronisees(const std::filesystem::path& fichier);

}  // namespace zarn::test

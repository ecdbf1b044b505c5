#pragma once
// The universe's "lieu" sheet of a place of the drama. Belongs with the lore sheets; the
// structure workshop is its only caller for now.
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"

namespace zarn {

// The "lieu" lore sheet of the manga with that name (SQLite's trim and ASCII lower-case on both
// sides; the lowest id among equals), created with its defaults when there is none. Runs on the
// caller's connection and in its transaction.
Resultat<std::int64_t> trouver_ou_creer_fiche_lieu(Connexion& c, std::int64_t manga_id, std::string_view nom);

}  // namespace zarn

#pragma once
// The world lines that the map-style prompt carries: a small stand-in until the universe gives
// section_univers; the directions call only this, so the swap is one place.
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"

namespace zarn::carte {

// "## L'univers (lore de l'auteur, à respecter)" then one line per lore sheet, within `budget`
// characters; empty for a manga without a world.
Resultat<std::vector<std::string>> section_monde_carte(Connexion& c, std::int64_t manga_id, std::size_t budget);

}  // namespace zarn::carte

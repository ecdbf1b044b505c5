#pragma once
// The manga context that the map-style prompt carries: the profile text and the world lines.
// Small stand-ins until the agent memory provides texte_profil_manga and section_univers; the
// directions call only these two, so the swap is one place.
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/lectures.hpp"

namespace zarn::carte {

// "Manga : <title>", then one line per answered profile question and the tones.
std::string texte_profil_carte(const MangaLu& manga);

// "## L'univers (lore de l'auteur, à respecter)" then one line per lore sheet, within `budget`
// characters; empty for a manga without a world.
Resultat<std::vector<std::string>> section_monde_carte(Connexion& c, std::int64_t manga_id, std::size_t budget);

}  // namespace zarn::carte

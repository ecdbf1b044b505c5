#pragma once
// The author's world as lines of the agent's context: questionnaire answers, lore sheets with
// their secrets, links, eras, the chronology, the map, and the consistency points to raise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"

namespace zarn {

// The lines (no line break inside), whose characters plus one each stay within `budget`; empty
// for a world with nothing in it. Does not check that the manga exists.
Resultat<std::vector<std::string>> section_univers(Connexion& c, std::int64_t manga_id, std::size_t budget);

}  // namespace zarn

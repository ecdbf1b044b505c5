#pragma once
// The outline lines of the agent's context ("## Où en est l'histoire"): where the story stands and
// what lies at the part, arc or chapter the author points at, or at the story map's current
// chapter when they point at nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/place.hpp"

namespace zarn {

// Lines without newlines; empty for an empty story or a place that no longer checks out.
Resultat<std::vector<std::string>> situation_histoire(Connexion& c, std::int64_t manga_id,
                                                      const std::optional<Place>& place);

}  // namespace zarn

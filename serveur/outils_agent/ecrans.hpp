#pragma once
// The interface route of each screen kind: the tools link their results to it and the agent its
// steps.
#include <cstdint>
#include <string>

#include "types/commandes/objets.hpp"

namespace zarn::agent {

// The interface route of a screen kind (0 to 9, as GenreEcran; 9 the project as a whole).
std::string lien_ecran(std::int64_t manga_id, GenreEcran ecran);

}  // namespace zarn::agent

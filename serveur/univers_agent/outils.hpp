#pragma once
// The agent's world tools: lore sheets created and filled, sheets linked, eras and dated events,
// the guided world questionnaire, and landmarks, labels and drawing styles proposed on the map
// for the author to accept. The universe's own writers do the work, with their checks.
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"

namespace zarn::univers_agent {

// The nine tool names; "Je n'ai pas d'outil « {} »." for any other.
Resultat<agent::ResultatAction> executer_outil_monde(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                     const json::Json& arguments);

}  // namespace zarn::univers_agent

#pragma once
// The agent's tools that draw on the world map at once: a landmark at a free spot (linked by a
// path when asked), a path between two places, a place renamed. The author takes any of them
// back with the conversation's undo.
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"

namespace zarn::carte_monde_agent {

// carte_ajouter_lieu, carte_relier, carte_renommer; "Je n'ai pas d'outil « {} »." otherwise.
Resultat<agent::ResultatAction> executer_outil_carte(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                     const json::Json& arguments);

}  // namespace zarn::carte_monde_agent

#pragma once
// The tool executor: one action of the agent that is not a catalogue command, by its tool
// name, over the story map and the sheets loaded once for it.
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/json.hpp"

namespace zarn::commandes {

// "Action sans outil." for a missing name, "Je n'ai pas d'outil « {} »." for an unknown one
// (names compare exactly); the map is loaded first, so a missing project is refused as such.
ResultatOutil executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& arguments, const LieuVu& vu);

}  // namespace zarn::commandes

#pragma once
// The vocabulary tables as one JSON document for the web front end, so that the interface reads
// the same keys, labels and texts as the server instead of retyping them.
#include "types/json.hpp"

namespace zarn {

// Keys: "enumerations", "titres_discussion", "lecons", "campagne", "profil", "codes_erreur".
json::JsonOrdonne vocabulaire_json();

}  // namespace zarn

#pragma once
// The command language as one JSON document for the web front end: screens, verbs, object
// kinds, empty words, screen words and the whole catalogue, in their fixed orders.
#include "types/json.hpp"

namespace zarn {

json::JsonOrdonne vocabulaire_commandes_json();

}  // namespace zarn

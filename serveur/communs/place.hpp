#pragma once
// The JSON form of a place in the story skeleton, and the check that it belongs to a manga, which
// every operation runs before it touches an element named by a request.
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/json_enregistrement.hpp"
#include "types/place.hpp"

namespace zarn {

// {"niveau","id"}
void champs_json(EcrivainJson& e, const Place& p);

// Introuvable when the element does not exist or belongs to another manga (not told apart); a
// chapter belongs to the manga of its arc.
Resultat<void> verifier_niveau(Connexion& c, std::int64_t manga_id, const Place& place);

}  // namespace zarn

#pragma once
// The agent's pending proposals on the world map: at most 40, the oldest first, addressed by
// their position. Both operations load, change and save the whole map on the caller's locked
// connection; a refused save leaves the stored map as it was.
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

inline constexpr std::size_t PROPOSITIONS_MAX = 40;

// Appends the proposal, dropping the oldest one when 40 are stored, and saves the map. A stored
// map that does not read is left as it is: refused with REFUS_CARTE_ILLISIBLE.
Resultat<CarteMonde> ajouter_proposition(Connexion& c, std::int64_t manga_id, Proposition proposition);

// Takes the proposal at `rang` off the list; exactly "oui" moves a landmark or label onto the
// map (a style proposal adds nothing). Introuvable past the end of the list. Answers the
// saved map; the universe route answers the whole world from it.
Resultat<CarteMonde> decider_proposition_carte(Connexion& c, std::int64_t manga_id, std::uint64_t rang,
                                               std::string_view decision);

}  // namespace zarn::carte_monde

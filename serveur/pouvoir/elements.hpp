#pragma once
// Creating or changing one element of the older power model (branch, technique, user, rule):
// checked against the manga's loaded power state, cleaned, stored, and the refreshed state
// returned. Called by the elements route, the acceptance of an agent proposal and the manuscript
// import, on their locked connection.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

inline constexpr std::size_t BRANCHES_MAX = 12;
inline constexpr std::size_t TECHNIQUES_MAX = 200;

// id 0 creates, any other id changes the element of that id in the same system. Introuvable for
// a missing manga, a system of another manga, or a change of an element that is not in that
// system; Refuse with the author's sentence for a limit or an empty name. Ids that name no
// branch, chapter or technique of the system are dropped silently. Nothing is written when it
// fails; the reply is the state loaded again. A change that names a `version` is refused
// (ChangeAilleurs) when the stored element has another one.
Resultat<EtatPouvoir> ecrire_element_pouvoir(Connexion& c, std::int64_t manga_id, const Element& element,
                                             const std::optional<std::string>& version = std::nullopt);
// The same write, without loading the state again for a caller that does not answer with it.
Resultat<void> poser_element_pouvoir(Connexion& c, std::int64_t manga_id, const Element& element,
                                     const std::optional<std::string>& version = std::nullopt);

}  // namespace zarn

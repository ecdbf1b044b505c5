#pragma once
// What the author sends to the agent: the request body of the agent route, and the story place
// that agent and help requests may carry.
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "types/json.hpp"
#include "types/json_champs.hpp"
#include "types/place.hpp"

namespace zarn::agent {

struct DemandeAgent {
  std::string message;
  std::string ecran;           // the interface route of the page the author is on
  std::optional<Place> place;  // the story level pointed at
  std::string lieu;            // where the author is, in the interface's words
  std::string langue;          // the interface language, for the reply language
  bool direct = false;         // carry the request out as written, without variants
};

tl::expected<DemandeAgent, std::string> demande_agent_depuis_json(const json::Json& corps);

// {"niveau": "partie"|"arc"|"chapitre", "id": integer} in any key order, or ["arc", 7].
tl::expected<Place, std::string> lire_place(const json::Json& valeur);
// null is no place; anything else goes to lire_place.
tl::expected<std::optional<Place>, std::string> lire_place_facultative(const json::Json* valeur);
// The `place` field of a request body; its refusal becomes the body's.
std::optional<Place> champ_place(json::Champs& champs);

}  // namespace zarn::agent

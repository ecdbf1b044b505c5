#include "serveur/memoire/situation.hpp"

namespace zarn {

// Waits for the story map.
Resultat<std::vector<std::string>> situation_histoire(Connexion&, std::int64_t, const std::optional<Place>&) {
  return std::vector<std::string>{};
}

}  // namespace zarn

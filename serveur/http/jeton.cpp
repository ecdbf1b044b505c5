#include "serveur/http/jeton.hpp"

#include <cstdlib>

#include "noyau/secret.hpp"

namespace zarn {

std::string generer_jeton() {
  auto jeton = aleatoire_base64url(32);
  // Without a random source no session can be safe.
  if (!jeton) std::abort();
  return std::move(*jeton);
}

}  // namespace zarn

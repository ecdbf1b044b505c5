#pragma once
// The stored picture of a map of the first map editor, served as it was stored.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"

namespace zarn {

struct ImageCarte {
  std::string type;  // media type as stored
  std::string octets;
};

// A map is found only through its own manga.
Resultat<ImageCarte> lire_image_carte(Connexion& c, std::int64_t manga_id, std::int64_t carte_id);

}  // namespace zarn

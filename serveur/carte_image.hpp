#pragma once
// The stored picture of a map of the first map editor, served as it was stored.
#include <cstdint>

#include "noyau/base/base.hpp"
#include "noyau/reponse.hpp"

namespace zarn {

// GET /mangas/{manga_id}/cartes/{carte_id}/image: the bytes under their stored media type; a map
// is found only through its own manga.
ReponseHttp image_carte(const BasePartagee& base, std::int64_t manga_id, std::int64_t carte_id);

}  // namespace zarn

#pragma once
// The marketplace's public catalogue of models, read without a key: the one request behind the
// model picker and the map's image models.
#include <cstddef>
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/ia/etat_mon_ia.hpp"
#include "types/json.hpp"

namespace zarn {

// GET <base>/api/v1/models through the state's client, its reply cap replaced by `taille_max`
// when given. The body as JSON, or "hors_ligne" (no reply), "serveur" (a refusal, a reply past
// the cap, a body that is not JSON) or "adresse_refusee" (nothing sent).
tl::expected<json::Json, std::string_view> lire_catalogue_ia(const EtatMonIa& etat,
                                                             std::optional<std::size_t> taille_max = std::nullopt);

}  // namespace zarn

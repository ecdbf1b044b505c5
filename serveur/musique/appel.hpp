#pragma once
// The one way the program calls the music Web API: tokens read from the vault, refreshed when
// they are about to expire or have been refused, the request authorised with them.
#include <optional>
#include <string_view>

#include <tl/expected.hpp>

#include "serveur/musique/etat.hpp"
#include "types/json.hpp"

namespace zarn::musique {

// Tokens within this many seconds of their end are refreshed before the call.
inline constexpr std::uint64_t MARGE_RENOUVELLEMENT = 60;

struct ReponseSpotify {
  long statut = 0;
  json::Json valeur;  // null for an empty body or one that is not JSON
};

// Codes: "adresse_refusee" (a service address was refused: nothing sent, the tokens stay),
// "pas_connecte" (no tokens, nothing sent), "hors_ligne" (unreachable, or a refresh the
// service could not answer now: the tokens stay), "connexion_perdue" (the refresh was refused, or
// answered without usable tokens, or the Web API refused the tokens it had just given: the tokens
// are erased). After a failed refresh the next calls answer its code without a token request until
// the pause ends. Every status but a 401 comes back as it is; a first 401 leads to one forced
// refresh and one more attempt.
tl::expected<ReponseSpotify, std::string_view> appel_spotify(const EtatSpotify& etat, std::string_view methode,
                                                             std::string_view chemin,
                                                             const std::optional<json::Json>& corps = std::nullopt);

}  // namespace zarn::musique

#pragma once
// The eras of a world: a name, a first year, an optional last year (none: until today), a
// colour given once at creation, a summary. Every operation answers the refreshed world.
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers {

struct NouvelleEre {
  std::string nom;
  std::int64_t debut = 0;
  std::optional<std::int64_t> fin;
  std::string resume;
};
// An object, or the array [nom, debut, fin?, resume?].
tl::expected<NouvelleEre, std::string> lire_nouvelle_ere(const json::Json& j);

// The cleaned name, or the refusal of an empty name or of a last year before the first.
Resultat<std::string> valider_ere(const NouvelleEre& ere);

Resultat<Univers> creer_ere(Connexion& c, std::int64_t manga_id, const NouvelleEre& ere);
Resultat<Univers> changer_ere(Connexion& c, std::int64_t manga_id, std::int64_t ere_id, const NouvelleEre& ere);
Resultat<Univers> retirer_ere(Connexion& c, std::int64_t manga_id, std::int64_t ere_id);

}  // namespace zarn::univers

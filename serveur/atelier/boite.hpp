#pragma once
// The idea box: throwing a raw idea in, filing it at a place of the workshop (or back into the
// box), sending it to the reserve, deleting it. Its ideas are rows of the project's idea table.
// Each operation answers the workshop reloaded after its change (poured through `deversoir`
// when there is one, as page_atelier does).
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/atelier/etat.hpp"
#include "types/json.hpp"

namespace zarn {

inline constexpr std::string_view PHRASE_IDEE_VIDE = "L'idée est vide.";

// {"texte"} or [texte].
tl::expected<std::string, std::string> nouvelle_idee_depuis_json(const json::Json& corps);
// {"place"} or [place]; an absent or null place sends the idea back into the box.
tl::expected<std::optional<PlaceAtelier>, std::string> rangement_depuis_json(const json::Json& corps);

Resultat<std::string> jeter_idee(Connexion& c, std::int64_t manga_id, std::string_view texte,
                                 const Deversoir& deversoir = {});
Resultat<std::string> ranger_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                        const std::optional<PlaceAtelier>& place, const Deversoir& deversoir = {});
Resultat<std::string> reserver_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                          const Deversoir& deversoir = {});
Resultat<std::string> retirer_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                         const Deversoir& deversoir = {});

// The same four writes without the reload, for the workshop's page form (page.hpp).
Resultat<void> jeter_idee_sans_etat(Connexion& c, std::int64_t manga_id, std::string_view texte);
Resultat<void> ranger_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                           const std::optional<PlaceAtelier>& place);
Resultat<void> reserver_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);
Resultat<void> retirer_idee_boite_sans_etat(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);

// The text of an idea of the project that the box may act on: in the box, filed or in the
// reserve (an agent's proposal, waiting or turned down, is not). Introuvable otherwise.
Resultat<std::string> lire_idee_boite(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);

}  // namespace zarn

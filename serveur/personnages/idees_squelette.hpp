#pragma once
// The small writes that attach things to the skeleton: an idea noted on a part, an arc or a
// chapter, the place of an existing idea, a chapter's mark and the seven structure stars. The
// story-map and level-page routes and the agent's tools call them, then reload their own view.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/place.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

inline constexpr std::array<std::string_view, 7> ETAPES_ETOILES{
    "etapes.faiblesse", "etapes.desir",      "etapes.adversaire", "etapes.plan",
    "etapes.combat",    "etapes.revelation", "etapes.equilibre"};

// The nature the agent gives a link when the author named none.
inline constexpr std::string_view LIBELLE_LIEN = "lien";

// No mark gives the chapter back to its computed state.
Resultat<void> marquer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id,
                                std::optional<EtatChapitre> marque);
// On a chapter: sets or moves the star; without: removes it (removing an absent star is no error).
Resultat<void> poser_etoile(Connexion& c, std::int64_t manga_id, std::string_view etape,
                            std::optional<std::int64_t> chapitre_id);
// A new author draft at that place, filed under the sheet if one is given; the idea and its place
// are written together. Gives the new idea's id.
Resultat<std::int64_t> noter_idee_ici(Connexion& c, std::int64_t manga_id, const Place& place, std::string_view texte,
                                      std::optional<std::int64_t> fiche_id);
// Without a place the idea's place is removed, whatever its status; a proposed or discarded idea
// cannot be placed. Gives the place after the change.
Resultat<std::optional<Place>> placer_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id,
                                           const std::optional<Place>& place);
Resultat<std::optional<Place>> lire_place_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id);

// An idea and its place in the story (none: not in it).
struct PlaceDeLIdee {
  std::int64_t idee = 0;
  std::optional<Place> place;
};
// {"idee","place"}
void champs_json(EcrivainJson& e, const PlaceDeLIdee& p);

// The most ideas one read of places takes: a page of idea cards is far below it.
inline constexpr std::size_t PLACES_LUES_MAX = 200;

// The places of those ideas in one read, by increasing id, each once: the cards of a page share
// it. An id that is not one of the manga's ideas is left out; Introuvable for a missing manga.
Resultat<std::vector<PlaceDeLIdee>> lire_places_idees(Connexion& c, std::int64_t manga_id,
                                                      std::span<const std::int64_t> idees);

// The sentence the author reads for any database failure, for the agent's action reports.
std::string message_erreur_base(const Erreur& erreur_base);

}  // namespace zarn

#pragma once
// The agent's memory of a project, as its prompt builders give it to the language model: what
// the agent was told to remember, the power systems when the author works on them, then the
// screen context within what is left of the budget.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/regard.hpp"
#include "types/place.hpp"

namespace zarn {

// Whether the power systems belong in the memory: a prompt that shows them in a section of its
// own (the power agent's) leaves them out, so that its cut memory keeps room for the rest.
enum class PouvoirsEnMemoire : std::uint8_t { Inclus, Omis };

// `lieu`: where the author is, in a few words ("Mode Système de pouvoir" for the power agent).
// Only reads.
Resultat<std::string> memoire_agent(Connexion& c, std::int64_t manga_id, std::string_view lieu,
                                    std::string_view demande, const std::optional<Place>& place,
                                    PouvoirsEnMemoire pouvoirs = PouvoirsEnMemoire::Inclus);

// The regard with the sheets that the text names appended to its cited sheets (longest names
// first, each occurrence used once, no word boundary), each id once.
Regard reperer_noms_cites(Regard regard, const std::vector<Fiche>& fiches, std::string_view texte);

// The remembered texts, newest first; the project is not checked.
Resultat<std::vector<std::string>> lire_memos(Connexion& c, std::int64_t manga_id);

}  // namespace zarn

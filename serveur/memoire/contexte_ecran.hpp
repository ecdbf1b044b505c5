#pragma once
// The larger part of the agent's memory of a project: Markdown-like sections on what the author
// is looking at and what the story holds, each within its share of a character budget.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/regard.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

// Never longer than `budget` characters; every line ends with a newline. Only reads. `pouvoirs`:
// the manga's power state when the caller has it already, so that it is not loaded twice;
// `avec_pouvoirs` false leaves the power section out.
Resultat<std::string> contexte_ecran(Connexion& c, std::int64_t manga_id, const Regard& regard, std::size_t budget,
                                     const EtatPouvoir* pouvoirs = nullptr, bool avec_pouvoirs = true);

// The power-system section's lines within `limite` characters.
Resultat<std::vector<std::string>> lignes_pouvoirs(Connexion& c, std::int64_t manga_id, std::size_t limite);

}  // namespace zarn

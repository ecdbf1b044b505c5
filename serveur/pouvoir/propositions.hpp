#pragma once
// The power agent's proposals: stored as pending, shown in the power state, and applied only
// when the author accepts them one by one.
#include <cstdint>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "types/enregistrement.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

inline constexpr std::size_t PROPOSITIONS_PAR_APPEL = 4;
inline constexpr std::size_t PROPOSITIONS_EN_ATTENTE_MAX = 30;

// The author's answer to one proposal ("accepter" required).
struct DecisionPouvoir {
  bool accepter = false;
};
json::Lu lire_valeur(const json::JsonOrdonne& valeur, DecisionPouvoir& decision);

// Of the first four proposals, those with a text, stored pending (text cut to 1000 characters,
// name to 120; a system that is not the manga's is dropped, and then only a reformulation is
// kept). Then only the manga's 30 newest pending proposals remain. Gives the stored rows in the
// input's order; Introuvable for a missing manga.
Resultat<std::vector<PropositionPouvoir>> enregistrer_propositions(Connexion& c, std::int64_t manga_id,
                                                                   const std::vector<PropositionPouvoir>& propositions);

// Refusing records the refusal; accepting applies the proposal and records the acceptance
// together, or neither (a refusal of the writer keeps it pending). A decided proposal is left
// as it is. Introuvable for a proposal of another manga.
Resultat<EtatPouvoir> decider_proposition(Connexion& c, std::int64_t manga_id, std::int64_t proposition_id,
                                          bool accepter);

}  // namespace zarn

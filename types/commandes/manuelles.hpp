#pragma once
// Second stage of the catalogue: the hand-written commands.
#include <vector>

#include "types/commandes/commande.hpp"

namespace zarn {

void ajouter_commandes_manuelles(std::vector<CommandeAgent>& catalogue);

}  // namespace zarn

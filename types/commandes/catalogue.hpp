#pragma once
// The catalogue of every command the agent runs without a model, in its fixed order.
#include <span>
#include <vector>

#include "types/commandes/commande.hpp"

namespace zarn {

inline constexpr std::size_t NOMBRE_COMMANDES = 323;

// Built once on first call (concurrent first callers wait for that build), then shared
// read-only for the whole run: references into it never dangle.
std::span<const CommandeAgent> catalogue_commandes();

// Builds a fresh sequence: commands derived from the object table, then the hand-written ones.
std::vector<CommandeAgent> construire_catalogue();

}  // namespace zarn

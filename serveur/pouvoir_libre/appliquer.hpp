#pragma once
// The one entry point of the free-form tree's edits: the /libre route and the agent's tools.
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "serveur/pouvoir_libre/op_libre.hpp"

namespace zarn {

// Introuvable for a missing manga, before any work; then the edit's own checks. The edit is
// applied whole or not at all: a refusal part-way leaves the tree as it was (within a caller's
// transaction, only this edit is undone). The ids an edit creates are not passed on.
Resultat<void> appliquer_op_libre(Connexion& c, std::int64_t manga_id, const OpLibre& op);

}  // namespace zarn

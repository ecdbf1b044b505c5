#pragma once
// What the author decides on the agent's actions from the thread: confirm or drop a proposal,
// undo an action with the later ones of its exchange, or undo a whole exchange. No model is
// involved; each runs on the caller's locked connection and answers the thread.
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/outils_agent/outils.hpp"

namespace zarn::agent {

// Runs the stored action of a proposal (accepter), or drops it; Refuse "Rien à confirmer ici."
// when the action of that manga waits for no confirmation.
Resultat<VueFil> trancher_proposition(Connexion& c, std::int64_t manga_id, std::int64_t action_id, bool accepter,
                                      const OutilsAgent* outils);

// Undoes the action and the later actions of its exchange, or the whole exchange (`tout`).
Resultat<VueFil> defaire_action(Connexion& c, std::int64_t manga_id, std::int64_t action_id, bool tout);

}  // namespace zarn::agent

#pragma once
// What the power agent's prompt needs from the agent's memory and skills, for its own context
// only (moment Libre, power screen): the system message with its chosen skill documents, and
// the memory of the manga (remembered notes and the power systems). The general composer and
// memory of the agent replace these once they exist; the rules here are theirs.
#include <cstdint>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

// The fixed opening, the two standing skills, up to four skills chosen by the message's
// keywords and the power screen, then the task text unchanged (role "system").
MessageIa consigne_agent_pouvoir(std::string_view message, bool profil_rempli, std::string_view tache);

// The manga's remembered notes (newest first, within 1500 characters) and its power-system
// section (within 3000 characters), as the agent's memory gives them on the power screen.
Resultat<std::string> memoire_agent_pouvoir(Connexion& c, std::int64_t manga_id, const EtatPouvoir& etat);

}  // namespace zarn

#pragma once
// The author presses one of the choices offered after an exchange: it is marked taken, its
// actions run (destructive ones only proposed) and the result becomes a new exchange.
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/outils_agent/outils.hpp"

namespace zarn::agent {

// Introuvable for an exchange of another manga, without choices, or a position out of range;
// Refuse "Ce choix est déjà fait." once one was taken.
Resultat<VueFil> prendre_choix(Connexion& c, std::int64_t manga_id, std::int64_t discussion_id, std::uint64_t rang,
                               const OutilsAgent* outils);

}  // namespace zarn::agent

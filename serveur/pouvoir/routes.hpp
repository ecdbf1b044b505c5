#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The power screen: its state, the vision, systems, elements, interactions, the agent's
// proposals and the agent.
void inscrire_routes_pouvoir(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The agent's thread and the author's decisions on its actions; every route answers the thread.
void inscrire_routes_agent(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

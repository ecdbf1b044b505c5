#pragma once
// Routes of ideas, sheets and work sessions.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_idees(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
// Routes of the guided path.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_parcours(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

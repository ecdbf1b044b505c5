#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The summary of one manga and its dashboard.
void inscrire_routes_bord(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

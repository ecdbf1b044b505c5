#pragma once
// The story map, the level pages and the place of one idea.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_carte_histoire(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The free-form power tree's edits and the pictures of its power sheets.
void inscrire_routes_pouvoir_libre(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
// Routes of the model's readings. Their paths stay under the feature each one reads (a character,
// a session, a chapter's path, the power systems, the map styles, the bible).
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_lectures(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

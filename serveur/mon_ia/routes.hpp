#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The author's own account at the model marketplace: status, sign-in and its return page,
// models and the choice of text and image model, unlinking.
void inscrire_routes_mon_ia(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

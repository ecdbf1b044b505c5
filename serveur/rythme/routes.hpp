#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// GET /api/rythme/flux?demander=N: the rhythm stream of what the machine plays.
void inscrire_routes_rythme(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

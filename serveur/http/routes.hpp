#pragma once
// The API router of the process: every feature registers its routes here, under the paths
// and with the limits of the route table.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn::http {

// The caller sets the fallback (the front end's files).
Routeur routeur_api(const EtatServeur& etat);

}  // namespace zarn::http

#pragma once
// The routes of the projects, their profile questionnaire and the stored map pictures.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn::http {

void inscrire_routes_projets(Routeur& routeur, const EtatServeur& etat);

}  // namespace zarn::http

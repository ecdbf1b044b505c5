#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The health probe, the projects, their profile questionnaire and the stored map pictures.
void inscrire_routes_projets(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

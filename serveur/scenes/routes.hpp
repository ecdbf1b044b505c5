#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The scenes of a manga: list, create, read, change, text, remove and move.
void inscrire_routes_scenes(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

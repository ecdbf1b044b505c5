#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The universe: the world, its lore sheets, links, eras, events and questionnaire, the map's
// save, proposals and style, and the map's pictures.
void inscrire_routes_univers(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

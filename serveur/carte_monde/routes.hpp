#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The world map's AI drawing styles: the image models on offer, style directions, the redraw.
void inscrire_routes_carte_monde(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// Pictures the page holds but must not draw itself, drawn by the server: POST /api/rendus/svg.
void inscrire_routes_rendus(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

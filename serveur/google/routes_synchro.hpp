#pragma once
// The Google sync and copy routes: POST /api/google/synchroniser and /conflits-vus answer the
// status; GET /api/google/copies and POST /api/google/copies/recuperer answer their result, or 422
// with {code, message: ""}.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_google_synchro(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

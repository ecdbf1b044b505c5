#pragma once
// The routes of the story bible, the discussion history, the project search and the know-how.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_bible(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

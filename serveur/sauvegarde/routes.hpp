#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The backups: their state and a copy on request.
void inscrire_routes_sauvegarde(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

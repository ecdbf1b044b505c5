#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// /api/mise-a-jour: the check, the test channel, the news, interface packages and the installer.
void inscrire_routes_mise_a_jour(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

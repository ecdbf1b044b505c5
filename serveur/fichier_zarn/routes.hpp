#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// Export of a manga to a .zarn file, and opening one (uploaded, or named by its path).
void inscrire_routes_fichier_zarn(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

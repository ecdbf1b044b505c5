#pragma once
// The API router of the process, built from the list of features.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// Every feature's routes; the caller sets the fallback (the front end's files).
http::Routeur routeur_api(const EtatServeur& etat);

}  // namespace zarn

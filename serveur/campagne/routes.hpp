#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The campaign of a manga: its state for a day, answers, marks, the daily goal and the coach.
void inscrire_routes_campagne(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

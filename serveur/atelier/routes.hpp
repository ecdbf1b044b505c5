#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The writing workshop: its page, settings, genre answers, character hearts, the idea box and
// its coach. Every route but the coach answers the page.
void inscrire_routes_atelier(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

#pragma once
// The routes of the characters screen: the characters map and a character's card, links and
// their states, and the arcs and chapters of the timeline. Every write answers with the
// refreshed characters map.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_personnages(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

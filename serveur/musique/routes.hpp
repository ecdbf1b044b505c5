#pragma once
// The music service routes under /api/musique/spotify. Every outcome is a 200 whose JSON says
// what happened; only malformed bodies and queries get the extractors' refusals.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_musique(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

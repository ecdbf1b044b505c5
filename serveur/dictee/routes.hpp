#pragma once
// Dictation: the cloud routes (a clip to text, the state, the author's key) and the built-in
// engine's stream, commands and measures.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_dictee(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

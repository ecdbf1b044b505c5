#pragma once
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

// The structure workshop: its page, the saves of places, symbols, revelations, voices and
// exchanges, and the removal and moving of list items. Every route answers the page.
void inscrire_routes_atelier_structure(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

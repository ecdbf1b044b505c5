#pragma once
// The cloud account routes under /api/compte. Every one that changes something answers 200 with
// the whole status, a failure showing as the short code in `erreur`; the key reading answers 404
// without a key, and the sign-in return answers the browser with the return page.
#include "serveur/etat.hpp"
#include "serveur/http/routeur.hpp"

namespace zarn {

void inscrire_routes_compte(http::Routeur& r, const EtatServeur& etat);

}  // namespace zarn

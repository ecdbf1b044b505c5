#pragma once
// The reply of every power route: the refreshed power state as its JSON body, or the error.
#include "noyau/erreur.hpp"
#include "serveur/http/reponse.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

ReponseHttp ecrire_etat_pouvoir(const Resultat<EtatPouvoir>& resultat);

}  // namespace zarn

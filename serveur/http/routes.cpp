#include "serveur/http/routes.hpp"

#include "serveur/projets_routes.hpp"
#include "serveur/sante.hpp"

namespace zarn::http {

Routeur routeur_api(const EtatServeur& etat) {
  Routeur r;
  r.ajouter(Methode::Get, "/api/sante", [etat](const Requete&) { return sante(etat); });
  inscrire_routes_projets(r, etat);
  return r;
}

}  // namespace zarn::http

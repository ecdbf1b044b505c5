#include "serveur/http/routes.hpp"

#include "serveur/projets_routes.hpp"
#include "serveur/sante.hpp"
#include "serveur/sauvegarde/copie.hpp"

namespace zarn::http {

Routeur routeur_api(const EtatServeur& etat) {
  Routeur r;
  r.ajouter(Methode::Get, "/api/sante", [etat](const Requete&) { return sante(etat); });
  r.ajouter(Methode::Get, "/api/sauvegardes", [etat](const Requete&) {
    return sauvegarde::consulter_sauvegardes(etat.dossier_sauvegardes, etat.base);
  });
  r.ajouter(Methode::Post, "/api/sauvegardes", [etat](const Requete&) {
    return sauvegarde::sauvegarder_maintenant(etat.dossier_sauvegardes, etat.base);
  });
  inscrire_routes_projets(r, etat);
  return r;
}

}  // namespace zarn::http

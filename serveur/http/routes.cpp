/*
 * Builds the API's routing table in one call, from health probe to projects, each handler written
 * here capturing its own copy of the server state so that it does not depend on the caller's
 * reference.
 */
#include "serveur/http/routes.hpp"

#include "serveur/fichier_zarn.hpp"
#include "serveur/mon_ia_routes.hpp"
#include "serveur/page_retour.hpp"
#include "serveur/projets_routes.hpp"
#include "serveur/sante.hpp"
#include "serveur/sauvegarde/copie.hpp"

namespace zarn::http {

Routeur routeur_api(const EtatServeur& etat) {
  Routeur r;
  // The probe may read the system vault (the own account's key): it runs on the pool.
  r.ajouter(Methode::Get, "/api/sante", [etat](const Requete&) { return sante(etat); });
  // Without this service its routes are not registered at all, so no handler has to cope with a
  // null one.
  if (etat.mon_ia)
    enregistrer_routes_ia(r, etat.mon_ia, etat.agent, [](const Requete& q, bool succes) {
      return page_retour_connexion(q.entetes, succes);
    });
  r.ajouter(Methode::Get, "/api/sauvegardes", [etat](const Requete&) {
    return sauvegarde::consulter_sauvegardes(etat.dossier_sauvegardes, etat.base);
  });
  r.ajouter(Methode::Post, "/api/sauvegardes", [etat](const Requete&) {
    return sauvegarde::sauvegarder_maintenant(etat.dossier_sauvegardes, etat.base);
  });
  enregistrer_routes_fichier_zarn(r, etat.base);
  inscrire_routes_projets(r, etat);
  return r;
}

}  // namespace zarn::http

#include "serveur/sauvegarde/routes.hpp"

#include "serveur/http/requete.hpp"
#include "serveur/sauvegarde/copie.hpp"

namespace zarn {

namespace {

constexpr const char* PAS_ACTIVES = "Les sauvegardes ne sont pas actives ici.";

}  // namespace

void inscrire_routes_sauvegarde(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;
  const auto dossier = etat.dossier_sauvegardes;
  // A copy being written carries another name until it is complete: the folder is listed as it is.
  r.get("/api/sauvegardes", [dossier](const http::Requete&) {
    if (!dossier) return reponse_erreur(Erreur::refuse(PAS_ACTIVES));
    return repondre(sauvegarde::etat_sauvegardes(*dossier));
  });
  r.post("/api/sauvegardes", [base, dossier](const http::Requete&) {
    if (!dossier) return reponse_erreur(Erreur::refuse(PAS_ACTIVES));
    return repondre(sauvegarde::sauvegarder_maintenant(base, *dossier));
  });
}

}  // namespace zarn

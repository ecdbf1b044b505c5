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
  r.get("/api/sauvegardes", [base, dossier](const http::Requete&) {
    if (!dossier) return reponse_erreur(Erreur::refuse(PAS_ACTIVES));
    // Under the lock, so that a copy being written is never listed half-way.
    return repondre(avec_base(base, [&](Connexion&) { return sauvegarde::etat_sauvegardes(*dossier); }));
  });
  r.post("/api/sauvegardes", [base, dossier](const http::Requete&) {
    if (!dossier) return reponse_erreur(Erreur::refuse(PAS_ACTIVES));
    return repondre(avec_base(base, [&](Connexion& c) { return sauvegarde::sauvegarder_maintenant(c, *dossier); }));
  });
}

}  // namespace zarn

/*
 * Binds three HTTP routes to the project-file operations: a GET sends one manga as an attachment,
 * and two POSTs import a project from the raw body or from a path named in JSON.
 */
#include "serveur/fichier_zarn/routes.hpp"

#include "noyau/fichier_zarn/format.hpp"
#include "serveur/fichier_zarn/fichier_zarn.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_fichier_zarn(http::Routeur& r, const EtatServeur& etat) {
  // Copied here and captured by value, since the handlers run after this call returns; etat.base
  // must therefore be set before registration.
  const BasePartagee base = etat.base;
  // The live database's files are never read as a project file, whatever link names them.
  const std::filesystem::path chemin_base = base.valide() ? base.etat_->chemin : std::filesystem::path();
  r.get("/api/mangas/{manga_id}/fichier-zarn", [base](const Requete& q) -> ReponseHttp {
    auto id = TRY(http::entier_chemin(q, "manga_id"));
    auto projet = TRY(exporter_projet_nomme(base, id));
    return ReponseHttp(200,
                       {{"content-type", std::string(TYPE_FICHIER_ZARN)},
                        {"content-disposition", disposition_telechargement(projet.nom_fichier)},
                        {"cache-control", "no-store"}},
                       std::move(projet.octets));
  });
  r.post("/api/fichier-zarn", [base](const Requete& q) { return repondre(ouvrir_octets_projet(base, q.corps)); },
         {.limite = TAILLE_MAX_FICHIER_ZARN});
  r.post("/api/fichier-zarn/chemin", [base, chemin_base](const Requete& q) -> ReponseHttp {
    auto chemin = TRY(http::corps_champ_texte(q, "chemin"));
    // Refuses a bad path before the import, which checks again because the name can be swapped in
    // between.
    TRY(verifier_chemin_zarn(chemin, chemin_base));
    return repondre(ouvrir_fichier_chemin(base, chemin, chemin_base));
  });
}

}  // namespace zarn

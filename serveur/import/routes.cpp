#include "serveur/import/routes.hpp"

#include <string>

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/import/ecriture.hpp"
#include "serveur/import/relecture.hpp"
#include "serveur/import/sessions.hpp"
#include "types/import_json.hpp"

namespace zarn {

using http::Requete;

namespace {

ReponseHttp repondre_vide(const Resultat<void>& r) {
  if (!r) return reponse_erreur(r.error());
  return reponse_json_texte("null");
}

}  // namespace

void inscrire_routes_import(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/import", [](const Requete&) {
    json::JsonOrdonne session = json::JsonOrdonne::object();
    session["id"] = creer_session_import();
    return repondre_json(session);
  });

  r.post("/api/import/{id}/fichier",
         [](const Requete& q) -> ReponseHttp {
           auto id = TRY(http::naturel_chemin(q, "id"));
           auto nom = TRY(http::parametre_requis(q, "nom"));
           if (q.corps.empty()) return reponse_erreur(Erreur::refuse("Ce fichier est vide."));
           if (q.corps.size() > OCTETS_FICHIER_IMPORT_MAX)
             return reponse_erreur(Erreur::refuse("Ce fichier est trop lourd (60 Mo au plus)."));
           return repondre_nombre(ajouter_fichier_import(id, nom, q.corps));
         },
         {.limite = LIMITE_FICHIER_IMPORT});

  r.post("/api/import/{id}/analyser", [](const Requete& q) -> ReponseHttp {
    auto id = TRY(http::naturel_chemin(q, "id"));
    return repondre_vide(demarrer_analyse_import(id));
  });

  // The copy is taken under the table's lock; the reply is written after it is released, in one
  // pass: a finished session carries the whole manuscript's analysis (megabytes).
  r.get("/api/import/{id}", [](const Requete& q) -> ReponseHttp {
    auto id = TRY(http::naturel_chemin(q, "id"));
    return repondre_direct(lire_etat_import(id));
  });

  r.post("/api/import/{id}/annuler", [](const Requete& q) -> ReponseHttp {
    auto id = TRY(http::naturel_chemin(q, "id"));
    return repondre_vide(annuler_session_import(id));
  });

  // The number need not name a live import: the analysis comes in the body.
  r.post("/api/import/{id}/enrichir",
         [agent = etat.agent](const Requete& q) -> ReponseHttp {
           TRY(http::naturel_chemin(q, "id"));
           auto analyse = TRY(http::corps_enregistrement<manuscrit::Analyse>(q));
           // Written in one pass: the analysis of a whole manuscript runs to megabytes.
           return repondre_direct(relire_analyse(agent, std::move(analyse), q.langue, q.abandon.get()));
         },
         {.limite = LIMITE_ANALYSE_IMPORT, .execution = http::Execution::Longue});

  // The database lock is taken before the session table's (for the images' bytes), never the
  // other way round; the session goes only once the write has succeeded. The body (up to the
  // limit's hundreds of megabytes) is read into the records as it goes, never as a whole tree.
  r.post("/api/import/{id}/valider",
         [base = etat.base](const Requete& q) -> ReponseHttp {
           auto id = TRY(http::naturel_chemin(q, "id"));
           auto texte = TRY(http::corps_texte_json(q));
           auto validation = manuscrit::lire_validation_texte(texte);
           if (!validation)
             return validation.error().syntaxe ? http::refus_texte(400, "Failed to parse the request body as JSON: " +
                                                                            validation.error().texte)
                                               : http::refus_forme(validation.error().texte);
           auto bilan = avec_base(base, [&](Connexion& c) { return ecrire_analyse(c, *validation, id); });
           if (bilan) retirer_session_import(id);
           return repondre(bilan);
         },
         {.limite = LIMITE_ANALYSE_IMPORT});
}

}  // namespace zarn

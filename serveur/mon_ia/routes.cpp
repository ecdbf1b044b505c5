#include "serveur/mon_ia/routes.hpp"

#include "serveur/http/page_retour.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/mon_ia/connexion.hpp"
#include "serveur/mon_ia/modeles.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_mon_ia(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const std::shared_ptr<const EtatMonIa> mon_ia = etat.mon_ia ? etat.mon_ia : std::make_shared<EtatMonIa>();
  const DiscussionPartagee agent = etat.agent;
  auto statut = [mon_ia, agent] { return repondre_json(json::JsonOrdonne(etat_mon_ia(*mon_ia, agent.get()))); };

  r.get("/api/ia", [statut](const Requete&) { return statut(); });
  r.post("/api/ia/connexion", [mon_ia, statut](const Requete&) {
    demander_connexion_ia(*mon_ia);
    return statut();
  });
  // Reached from the marketplace's page in the browser, without the session token; the state
  // parameter ties it to the attempt this process started.
  r.get("/api/ia/retour",
        [mon_ia](const Requete& q) -> ReponseHttp {
          auto code = TRY(http::parametre_unique(q, "code"));
          auto state = TRY(http::parametre_unique(q, "state"));
          const bool reussi = retour_connexion_ia(*mon_ia, code, state) == IssueRetour::Reussi;
          return page_retour_connexion(q.entetes, reussi);
        },
        {.session = false});
  r.get("/api/ia/modeles", [mon_ia](const Requete&) {
    return repondre_json(json::JsonOrdonne{{"modeles", catalogue_modeles_ia(*mon_ia)}});
  });
  r.post("/api/ia/modele", [mon_ia, statut](const Requete& q) -> ReponseHttp {
    auto modele = TRY(http::corps_champ_texte(q, "modele"));
    choisir_modele_ia(*mon_ia, modele);
    return statut();
  });
  r.post("/api/ia/modele-image", [mon_ia, statut](const Requete& q) -> ReponseHttp {
    auto modele = TRY(http::corps_champ_texte(q, "modele"));
    choisir_modele_image_ia(*mon_ia, modele);
    return statut();
  });
  r.post("/api/ia/deconnexion", [mon_ia, statut](const Requete&) {
    deconnecter_mon_ia(*mon_ia);
    return statut();
  });
}

}  // namespace zarn

/*
 * Ties each path to a function of the musique module, working on one account state that the
 * handlers hold through a shared pointer, so it lives as long as they do. A handler reads its
 * input first, and TRY returns the extractor's refusal before the state is touched. The result
 * then goes out as JSON, or as a page when the browser comes back from the sign-in.
 */
#include "serveur/musique/routes.hpp"

#include "serveur/http/page_retour.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/musique/connexion.hpp"
#include "serveur/musique/lecteur.hpp"

namespace zarn {

using http::Requete;
using musique::EtatSpotify;

void inscrire_routes_musique(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const std::shared_ptr<const EtatSpotify> m = etat.musique ? etat.musique : std::make_shared<EtatSpotify>();
  auto statut = [m] { return repondre_json(json::JsonOrdonne(musique::statut_spotify(*m))); };

  r.get("/api/musique/spotify", [statut](const Requete&) { return statut(); });
  // The outcome shows in the status: without a client id, for instance, its erreur is pas_inscrit.
  r.post("/api/musique/spotify/connexion", [m, statut](const Requete&) {
    musique::commencer_connexion_spotify(*m);
    return statut();
  });
  r.post("/api/musique/spotify/identifiant", [m, statut](const Requete& q) -> ReponseHttp {
    auto client_id = TRY(http::corps_champ_texte(q, "client_id"));
    musique::fixer_identifiant_spotify(*m, client_id);
    return statut();
  });
  // Reached from the service's page in the browser, without the session token; the state
  // parameter ties it to the sign-in this process started.
  r.get("/api/musique/spotify/retour",
        [m](const Requete& q) -> ReponseHttp {
          // A parameter given twice is refused here, so the pending sign-in survives it; an absent
          // one goes through and is judged by retour_connexion_spotify.
          auto code = TRY(http::parametre_unique(q, "code"));
          auto state = TRY(http::parametre_unique(q, "state"));
          auto error = TRY(http::parametre_unique(q, "error"));
          return page_retour_connexion(q.entetes, musique::retour_connexion_spotify(*m, code, state, error));
        },
        {.session = false});
  r.get("/api/musique/spotify/playlists",
        [m](const Requete&) { return repondre_json(json::JsonOrdonne(musique::lister_playlists(*m))); });
  r.get("/api/musique/spotify/lecteur",
        [m](const Requete&) { return repondre_json(json::JsonOrdonne(musique::etat_lecteur(*m))); });
  r.post("/api/musique/spotify/commande", [m](const Requete& q) -> ReponseHttp {
    auto commande = TRY(http::corps_lu(q, musique::lire_commande_spotify));
    return repondre_json(json::JsonOrdonne(musique::commander_spotify(*m, commande)));
  });
  r.post("/api/musique/spotify/deconnexion",
         [m](const Requete&) { return repondre_json(json::JsonOrdonne(musique::deconnecter_spotify(*m))); });
}

}  // namespace zarn

/*
 * Registers the routes of one manga: each handler takes the id from the path, where TRY returns
 * early on failure, then answers with a database read or with the model's advice.
 */
#include "serveur/bord/routes.hpp"

#include "serveur/bord/apercu.hpp"
#include "serveur/bord/bord.hpp"
#include "serveur/bord/conseil.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_bord(http::Routeur& r, const EtatServeur& etat) {
  // The handlers capture copies, of the base or of the whole state, so they don't depend on the
  // caller's reference after registration.
  const BasePartagee base = etat.base;
  r.get("/api/mangas/{manga_id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // Written in one pass: the summary carries every idea of the reserve, thousands on a long story.
    return repondre_direct(avec_base(base, [&](Connexion& c) { return bord::charger_apercu(c, manga); }));
  });
  r.get("/api/mangas/{manga_id}/bord", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return bord::charger_bord(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/bord/conseil", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(bord::conseil_du_jour(etat, manga, q.langue));
  });
}

}  // namespace zarn

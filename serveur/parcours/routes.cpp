/*
 * Registers the guided path's HTTP routes, one that reads and three that write. Each handler
 * parses the project id, then the body when there is one, and only then asks avec_base for a
 * connection, so a malformed request returns before any database work. The domain function's
 * result, view or error, goes through repondre.
 */
#include "serveur/parcours/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/parcours/reponses.hpp"
#include "serveur/parcours/vue.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_parcours(http::Routeur& r, const EtatServeur& etat) {
  // The handlers run after this function has returned, so they capture their own copy of the
  // handle instead of a reference to etat.
  const BasePartagee base = etat.base;
  r.get("/api/mangas/{manga_id}/histoire", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return charger_parcours(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/histoire/reponses", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto reponse = TRY(http::corps_lu(q, lire_nouvelle_reponse_parcours));
    return repondre(avec_base(base, [&](Connexion& c) { return repondre_etape(c, manga, reponse); }));
  });
  r.post("/api/mangas/{manga_id}/histoire/rattachements", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto lien = TRY(http::corps_lu(q, lire_rattachement));
    return repondre(avec_base(base, [&](Connexion& c) { return rattacher(c, manga, lien); }));
  });
  r.post("/api/mangas/{manga_id}/histoire/detachements", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto lien = TRY(http::corps_lu(q, lire_rattachement));
    return repondre(avec_base(base, [&](Connexion& c) { return detacher(c, manga, lien); }));
  });
}

}  // namespace zarn

#include "serveur/atelier/routes.hpp"

#include "serveur/atelier/boite.hpp"
#include "serveur/atelier/coach.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "serveur/atelier/routes_page.hpp"
#include "serveur/communs/route_corps.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

namespace {

// Every route here answers the whole page, megabytes for a long story: it leaves in pieces as
// it is written.

// A box route on one idea, with no body: the path, then the operation and the reload.
template <class Operation>
http::Gestionnaire route_idee(const BasePartagee& base, Operation operation) {
  return [base, operation](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "id"));
    return repondre_page(
        avec_base(base, [&](Connexion& c) { return operation(c, manga, idee, http::deversoir_json(q)); }));
  };
}

// The manga from the path, then the body by its reader, then the operation and the reload.
template <class Lecteur, class Operation>
http::Gestionnaire route_corps_page(const BasePartagee& base, Lecteur lire, Operation operation) {
  return [base, lire, operation](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, lire));
    return repondre_page(
        avec_base(base, [&](Connexion& c) { return operation(c, manga, corps, http::deversoir_json(q)); }));
  };
}

}  // namespace

void inscrire_routes_atelier(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;

  r.get("/api/mangas/{manga_id}/atelier", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_page(
        avec_base(base, [&](Connexion& c) { return page_atelier(c, manga, http::deversoir_json(q)); }));
  });

  r.post("/api/mangas/{manga_id}/atelier/reglage", route_corps_page(base, reglage_atelier_depuis_json, regler_atelier));
  r.post("/api/mangas/{manga_id}/atelier/genre", route_corps_page(base, reponse_genre_depuis_json, repondre_genre));

  // Path, then the required day, then the body: `jour` is asked for even when no cell is written.
  r.post("/api/mangas/{manga_id}/atelier/coeurs/{fiche}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche"));
    auto jour = TRY(http::parametre_requis(q, "jour"));
    auto coeur = TRY(http::corps_lu(q, coeur_depuis_json));
    return repondre_page(avec_base(
        base, [&](Connexion& c) { return enregistrer_coeur(c, manga, fiche, coeur, jour, http::deversoir_json(q)); }));
  });

  r.post("/api/mangas/{manga_id}/atelier/boite", route_corps_page(base, nouvelle_idee_depuis_json, jeter_idee));
  r.post("/api/mangas/{manga_id}/atelier/boite/{id}/ranger", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "id"));
    auto place = TRY(http::corps_lu(q, rangement_depuis_json));
    return repondre_page(avec_base(
        base, [&](Connexion& c) { return ranger_idee_boite(c, manga, idee, place, http::deversoir_json(q)); }));
  });
  r.post("/api/mangas/{manga_id}/atelier/boite/{id}/retirer", route_idee(base, retirer_idee_boite));
  r.post("/api/mangas/{manga_id}/atelier/boite/{id}/reserve", route_idee(base, reserver_idee_boite));

  // Only the author's own account answers: no provider from the environment, no relay.
  const EtatMonIaPartage mon_ia = etat.mon_ia;
  r.post("/api/mangas/{manga_id}/atelier/boite/{id}/coach", [base, mon_ia](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "id"));
    const DiscussionPartagee compte = mon_ia ? fournisseur_mon_ia(*mon_ia) : nullptr;
    return repondre(coacher_idee(base, compte, manga, idee));
  });

  inscrire_routes_page_atelier(r, base);
}

}  // namespace zarn

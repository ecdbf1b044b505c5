#include "serveur/bible/routes.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_bible(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;

  // The path is read before the query, as the extractors run in that order.
  r.get("/api/mangas/{manga_id}/discussions", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto debut = TRY(http::naturel_requete(q, "debut", 0));
    auto nombre = TRY(http::naturel_requete(q, "nombre", DISCUSSIONS_PAR_PAGE));
    return repondre(avec_base(base, [&](Connexion& c) { return lister_discussions(c, manga, debut, nombre); }));
  });
  r.post("/api/mangas/{manga_id}/discussions/effacer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return effacer_discussions(c, manga, std::nullopt); }));
  });
  r.post("/api/mangas/{manga_id}/discussions/{id}/effacer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return repondre(avec_base(base, [&](Connexion& c) { return effacer_discussions(c, manga, id); }));
  });
}

}  // namespace zarn

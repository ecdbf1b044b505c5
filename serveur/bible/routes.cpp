/*
 * Binds the URLs of the search, the discussions, the bible and the know-how to their operations. A
 * handler reads its path, query or body first, then runs one operation on a connection from the
 * shared base and turns the result into a reply. A bad parameter therefore ends the request before
 * the database is touched.
 */
#include "serveur/bible/routes.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/bible/faits.hpp"
#include "serveur/bible/recherche.hpp"
#include "serveur/bible/savoir_faire.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_bible(http::Routeur& r, const EtatServeur& etat) {
  // The handlers run after this function has returned, so each captures its own copy of `base` and
  // none refers to `etat`.
  const BasePartagee base = etat.base;

  // The return type is spelled out because a failing TRY returns an error where the last line
  // returns a reply: both must convert to ReponseHttp.
  r.get("/api/mangas/{manga_id}/cherche", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto texte = TRY(http::parametre_unique(q, "q"));
    // A missing `q` is searched as an empty text, so the project is still checked. The inner
    // lambda may capture by reference because its result is needed before the handler returns.
    return repondre(avec_base(base, [&](Connexion& c) { return chercher_dans_manga(c, manga, texte.value_or("")); }));
  });

  // The path is read before the query, as the extractors run in that order.
  r.get("/api/mangas/{manga_id}/discussions", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // Without parameters this reads the same first page that clearing answers with.
    auto debut = TRY(http::naturel_requete(q, "debut", 0));
    auto nombre = TRY(http::naturel_requete(q, "nombre", DISCUSSIONS_PAR_PAGE));
    return repondre(avec_base(base, [&](Connexion& c) { return lister_discussions(c, manga, debut, nombre); }));
  });
  r.post("/api/mangas/{manga_id}/discussions/effacer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // No id means the whole history of the project.
    return repondre(avec_base(base, [&](Connexion& c) { return effacer_discussions(c, manga, std::nullopt); }));
  });
  r.post("/api/mangas/{manga_id}/discussions/{id}/effacer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // The id turns into a filled optional, which limits the deletion to that one exchange.
    return repondre(avec_base(base, [&](Connexion& c) { return effacer_discussions(c, manga, id); }));
  });

  // Every bible reply is the whole list of facts, megabytes on a long story: written in one pass.
  r.get("/api/mangas/{manga_id}/bible", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return lire_bible(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/bible", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fait = TRY(http::corps_lu(q, nouveau_fait_depuis_json));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return ajouter_fait(c, manga, fait); }));
  });
  r.post("/api/mangas/{manga_id}/bible/{id}/decision", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // The body's error is answered before any fact is looked up, so a malformed decision on an
    // unknown id reports the body.
    auto oui = TRY(http::corps_lu(q, decision_fait_depuis_json));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return decider_fait(c, manga, id, oui); }));
  });
  r.post("/api/mangas/{manga_id}/bible/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return retirer_fait(c, manga, id); }));
  });

  // Constant documents of the program: no project, no database.
  r.get("/api/savoir-faire", [](const Requete&) { return repondre_json(json::JsonOrdonne(lister_savoir_faire())); });
}

}  // namespace zarn

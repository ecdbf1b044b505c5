/*
 * Binds the HTTP paths of a manga's scenes to the functions that read and write them. A handler
 * takes the integers from the path, then the body if it has one, and only then makes its call
 * inside avec_base; a repondre function turns the result into the reply. TRY leaves at the first
 * failure, so a malformed request is answered before the database is used. The list exists with
 * and without texts, and the remove and the move are offered in both forms over the same writes.
 */
#include "serveur/scenes/routes.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/scenes/json.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_scenes(http::Routeur& r, const EtatServeur& etat) {
  // The handlers capture this by value, so none of them refers to etat once registration has
  // returned.
  const BasePartagee base = etat.base;

  r.get("/api/mangas/{manga_id}/scenes", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_scenes(avec_base(base, [&](Connexion& c) -> Resultat<std::string> {
      // An unknown manga would otherwise give an empty list with status 200; this read makes it a
      // 404. The summary and the titles below need it for the same reason.
      TRY(lire_manga(c, manga));
      return scenes_json(c, manga);
    }));
  });

  // The list as the screens that show no text read it: a long story's texts stay on the server.
  r.get("/api/mangas/{manga_id}/scenes/sommaire", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_sommaire_scenes(avec_base(base, [&](Connexion& c) -> Resultat<std::vector<Scene>> {
      TRY(lire_manga(c, manga));
      return lister_scenes_sans_texte(c, manga);
    }));
  });
  // Has the same shape as /scenes/{id}: the literal segment must win, or "titres" would be taken
  // for an id and refused as a non-integer.
  r.get("/api/mangas/{manga_id}/scenes/titres", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_titres_scenes(avec_base(base, [&](Connexion& c) -> Resultat<std::vector<TitreScene>> {
      TRY(lire_manga(c, manga));
      return lister_titres_scenes(c, manga);
    }));
  });

  r.post("/api/mangas/{manga_id}/scenes", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto nouvelle = TRY(http::corps_lu(q, nouvelle_scene_depuis_json));
    return repondre_scene(avec_base(base, [&](Connexion& c) { return creer_scene(c, manga, nouvelle); }));
  });

  r.get("/api/mangas/{manga_id}/scenes/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // No separate check of the manga: the query asks for both ids, so a wrong manga and a wrong
    // scene both end as not found.
    return repondre_scene_versionnee(avec_base(base, [&](Connexion& c) { return lire_scene(c, manga, id); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, scene_depuis_json));
    // The id comes from the path; the one in the body is not used to find the scene, nor is the
    // body's text written.
    return repondre_scene(
        avec_base(base, [&](Connexion& c) { return changer_scene(c, manga, id, corps.scene, corps.version_plan); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}/texte", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, texte_scene_depuis_json));
    return repondre_texte_ecrit(
        avec_base(base, [&](Connexion& c) { return changer_texte_scene(c, manga, id, corps); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return repondre_scenes(avec_base(base, [&](Connexion& c) { return retirer_scene(c, manga, id); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}/deplacer/{sens}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto sens = TRY(http::entier_chemin(q, "sens"));
    // sens may be any integer, negative included; deplacer_scene uses its sign alone.
    return repondre_scenes(avec_base(base, [&](Connexion& c) { return deplacer_scene(c, manga, id, sens); }));
  });

  // The remove and the move answering the list as the summary above.
  r.post("/api/mangas/{manga_id}/scenes/sommaire/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // retirer_scene still reads the texts for the list it returns; they are dropped when the reply
    // is written.
    return repondre_sommaire_scenes(avec_base(base, [&](Connexion& c) { return retirer_scene(c, manga, id); }));
  });
  r.post("/api/mangas/{manga_id}/scenes/sommaire/{id}/deplacer/{sens}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto sens = TRY(http::entier_chemin(q, "sens"));
    return repondre_sommaire_scenes(avec_base(base, [&](Connexion& c) { return deplacer_scene(c, manga, id, sens); }));
  });
}

}  // namespace zarn

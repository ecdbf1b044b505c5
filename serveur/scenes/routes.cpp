#include "serveur/scenes/routes.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/scenes/json.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_scenes(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;

  r.get("/api/mangas/{manga_id}/scenes", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_scenes(avec_base(base, [&](Connexion& c) -> Resultat<std::string> {
      TRY(lire_manga(c, manga));
      return scenes_json(c, manga);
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
    return repondre_scene(avec_base(base, [&](Connexion& c) { return lire_scene(c, manga, id); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, scene_depuis_json));
    return repondre_scene(avec_base(base, [&](Connexion& c) { return changer_scene(c, manga, id, corps); }));
  });

  r.post("/api/mangas/{manga_id}/scenes/{id}/texte", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    auto corps = TRY(http::corps_lu(q, texte_scene_depuis_json));
    return repondre_scene(avec_base(base, [&](Connexion& c) { return changer_texte_scene(c, manga, id, corps); }));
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
    return repondre_scenes(avec_base(base, [&](Connexion& c) { return deplacer_scene(c, manga, id, sens); }));
  });
}

}  // namespace zarn

/*
 * Connects the workshop's URLs to its loads and writes. Each handler reads its path values, runs
 * its work on the shared base and answers the reloaded page or the error. The saves pair a body
 * reader with a write through route_corps, while removal and moving do their own reload.
 */
#include "serveur/atelier_structure/routes.hpp"

#include "serveur/atelier_structure/ecritures.hpp"
#include "serveur/communs/route_corps.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_atelier_structure(http::Routeur& r, const EtatServeur& etat) {
  // Copied into the handlers, which run long after this function has returned.
  const BasePartagee base = etat.base;

  r.get("/api/mangas/{manga_id}/atelier/tovik", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return charger_atelier_tovik(c, manga); }));
  });

  r.post("/api/mangas/{manga_id}/atelier/tovik/lieu", route_corps(base, lieu_depuis_json, enregistrer_lieu));
  r.post("/api/mangas/{manga_id}/atelier/tovik/symbole", route_corps(base, symbole_depuis_json, enregistrer_symbole));
  r.post("/api/mangas/{manga_id}/atelier/tovik/revelation",
         route_corps(base, revelation_depuis_json, enregistrer_revelation));
  r.post("/api/mangas/{manga_id}/atelier/tovik/voix", route_corps(base, voix_depuis_json, enregistrer_voix));
  r.post("/api/mangas/{manga_id}/atelier/tovik/echange", route_corps(base, echange_depuis_json, enregistrer_echange));

  // Any word can stand for {genre}; table_element_tovik turns an unknown one into introuvable.
  r.post("/api/mangas/{manga_id}/atelier/tovik/{genre}/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const std::string genre = *q.parametre("genre");
    auto id = TRY(http::entier_chemin(q, "id"));
    return repondre(avec_base(base, [&](Connexion& c) -> Resultat<EtatTovik> {
      // An error leaves here and skips the reload.
      TRY(retirer_element_tovik(c, manga, genre, id));
      return charger_atelier_tovik(c, manga);
    }));
  });

  r.post("/api/mangas/{manga_id}/atelier/tovik/{genre}/{id}/deplacer/{sens}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const std::string genre = *q.parametre("genre");
    auto id = TRY(http::entier_chemin(q, "id"));
    // Only the sign counts: -1 moves one place earlier, while 0, 1 and 5 all move one place later.
    auto sens = TRY(http::entier_chemin(q, "sens"));
    return repondre(avec_base(base, [&](Connexion& c) -> Resultat<EtatTovik> {
      TRY(deplacer_element_tovik(c, manga, genre, id, sens));
      return charger_atelier_tovik(c, manga);
    }));
  });
}

}  // namespace zarn

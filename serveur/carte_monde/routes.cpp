/*
 * Puts two handlers on the router: one answers the image models as JSON, the other hands the
 * picture in the request body to dessiner_carte. Both own copies of the handles they need, so
 * neither keeps a reference to `etat`.
 */
#include "serveur/carte_monde/routes.hpp"

#include "serveur/carte_monde/styles_ia.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_carte_monde(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;
  const EtatMonIaPartage mon_ia = etat.mon_ia;

  // The manga id is not read: the offer is the same for every manga.
  r.get("/api/mangas/{manga_id}/univers/styles/ia", [mon_ia](const Requete&) {
    carte_monde::EtatStylesIa e;
    if (mon_ia)
      e = carte_monde::choisir_modele_image(*mon_ia);
    else
      e.erreur = "hors_ligne";
    return repondre_json(json::JsonOrdonne(e));
  });

  r.post("/api/mangas/{manga_id}/univers/styles/ia/dessiner",
         [base, mon_ia](const Requete& q) -> ReponseHttp {
           auto manga = TRY(http::entier_chemin(q, "manga_id"));
           auto image_id = TRY(http::entier_requete(q, "image_id"));
           auto consigne = TRY(http::parametre_requis(q, "consigne"));
           // Tested after the three parameters: even with no AI state, a request lacking
           // `consigne` is answered for that first.
           if (!mon_ia) return reponse_erreur(Erreur::cle_agent());
           return repondre(carte_monde::dessiner_carte(base, *mon_ia, manga, image_id, consigne, q.corps));
         },
         {.limite = carte_monde::LIMITE_DESSIN});
}

}  // namespace zarn

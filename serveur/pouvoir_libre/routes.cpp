#include "serveur/pouvoir_libre/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/reponse.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"
#include "serveur/pouvoir_libre/images.hpp"

namespace zarn {

using http::Requete;

namespace {

// 8 MiB and 1 KiB: every picture up to the limit reaches the service, which gives its own refusal.
constexpr std::size_t LIMITE_IMAGE = IMAGE_FICHE_MAX + 1024;

}  // namespace

void inscrire_routes_pouvoir_libre(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;

  r.post("/api/mangas/{manga_id}/pouvoir/libre", [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto op = TRY(http::corps_enregistrement<OpLibre>(q));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) -> Resultat<EtatPouvoir> {
      TRY(appliquer_op_libre(c, manga, op));
      return charger_etat_pouvoir(c, manga);
    }));
  });

  r.get("/api/mangas/{manga_id}/pouvoir/fiches/{id}/image", [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    auto image = TRY(avec_base(base, [&](Connexion& c) { return lire_image_fiche(c, manga, id); }));
    return reponse_image_etiquetee(std::move(image.octets), q.entete("if-none-match"));
  });

  r.post("/api/mangas/{manga_id}/pouvoir/fiches/{id}/image",
         [base](const Requete& q) -> ReponseHttp {
           const auto manga = TRY(http::entier_chemin(q, "manga_id"));
           const auto id = TRY(http::entier_chemin(q, "id"));
           return ecrire_etat_pouvoir(
               avec_base(base, [&](Connexion& c) { return poser_image_fiche(c, manga, id, q.corps); }));
         },
         {.limite = LIMITE_IMAGE});

  r.post("/api/mangas/{manga_id}/pouvoir/fiches/{id}/image/retirer", [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return retirer_image_fiche(c, manga, id); }));
  });
}

}  // namespace zarn

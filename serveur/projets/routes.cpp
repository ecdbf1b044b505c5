/*
 * Registers the project routes and turns each request into a call on the store. A handler first
 * reads the path and body, where TRY returns the error reply at once, so a malformed request never
 * reaches the base. The store call then runs inside avec_base, and its result or error becomes the
 * reply.
 */
#include "serveur/projets/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/projets/carte_image.hpp"
#include "serveur/projets/mangas.hpp"
#include "serveur/projets/profil.hpp"
#include "serveur/projets/sante.hpp"
#include "types/version_lue.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_projets(http::Routeur& r, const EtatServeur& etat) {
  // The handlers capture copies, as they run after this function has returned.
  const BasePartagee base = etat.base;
  // Answered on the network thread: the probe reads what the process holds in memory.
  r.get("/api/sante", [etat](const Requete&) { return repondre_json(json::JsonOrdonne(sante(etat))); },
        {.execution = http::Execution::Immediate});

  r.get("/api/mangas", [base](const Requete&) { return repondre(avec_base(base, lister_mangas)); });

  // The body is a bare JSON text such as "Mon titre", not an object with a key.
  r.post("/api/mangas", [base](const Requete& q) -> ReponseHttp {
    auto corps = TRY(http::corps_json(q));
    if (!corps.is_string()) return http::refus_forme("le titre est attendu comme un texte JSON");
    const auto& titre = corps.get_ref<const std::string&>();
    return repondre(avec_base(base, [&](Connexion& c) { return creer_manga(c, titre); }));
  });

  r.post("/api/mangas/nouveau", [base](const Requete& q) -> ReponseHttp {
    auto demande = TRY(http::corps_lu(q, nouveau_manga_depuis_json));
    return repondre(avec_base(base, [&](Connexion& c) { return creer_manga_avec_profil(c, std::move(demande)); }));
  });

  r.get("/api/mangas/{manga_id}/profil", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // Handled by hand rather than through repondre, because the reply also carries a version of
    // the title and answers, which the save below requires back.
    const auto ecran = avec_base(base, [&](Connexion& c) { return lire_profil_ecran(c, manga); });
    if (!ecran) return reponse_erreur(ecran.error());
    return repondre_json(json::JsonOrdonne(avec_version(*ecran)));
  });

  // The path is read before the body, as the extractors run in that order.
  r.post("/api/mangas/{manga_id}/profil", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto demande = TRY(http::corps_lu_versionne(q, nouveau_manga_depuis_json));
    // Refused here when missing, before the base is used; whether it is still current is checked
    // later by sauver_profil, inside its transaction.
    TRY(http::version_requise(demande.version));
    return repondre(avec_base(
        base, [&](Connexion& c) { return sauver_profil(c, manga, std::move(demande.valeur), demande.version); }));
  });

  r.get("/api/mangas/{manga_id}/cartes/{carte_id}/image", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto carte = TRY(http::entier_chemin(q, "carte_id"));
    auto image = TRY(avec_base(base, [&](Connexion& c) { return lire_image_carte(c, manga, carte); }));
    return reponse_image(std::move(image.octets));
  });
}

}  // namespace zarn

/*
 * Registers the workshop routes whose replies carry the box as two counts, plus the route that
 * reads the box slice by slice. Each save reads its path and body before the database is taken,
 * then runs a write that builds no page and loads the counted page in the same avec_base call. The
 * replies are built whole as strings, with no piecewise output. A client that needs the ideas
 * themselves after a save asks the slice route for them.
 */
#include "serveur/atelier/routes_page.hpp"

#include "serveur/atelier/boite.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "serveur/atelier/page.hpp"
#include "serveur/communs/route_corps.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

namespace {

// A write, then the page form read on the same locked connection.
template <class Ecriture>
ReponseHttp ecrire_puis_page(const BasePartagee& base, std::int64_t manga, Ecriture ecrire) {
  // A failed write returns its error here, before the page is read. The return type is spelled out
  // because TRY can leave the lambda with an error while the last line returns a result.
  return repondre_page(avec_base(base, [&](Connexion& c) -> Resultat<std::string> {
    TRY(ecrire(c));
    return charger_page_atelier(c, manga);
  }));
}

template <class Lecteur, class Ecriture>
http::Gestionnaire route_corps_page(const BasePartagee& base, Lecteur lire, Ecriture ecrire) {
  // The handler outlives this call, so it keeps its own copies of the base, the reader and the
  // write. The inner lambda can capture by reference because it runs before the handler returns.
  return [base, lire, ecrire](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto corps = TRY(http::corps_lu(q, lire));
    return ecrire_puis_page(base, manga, [&](Connexion& c) { return ecrire(c, manga, corps); });
  };
}

// For writes that need only the project and the idea: no body is read, so whatever the request
// carries there is ignored.
template <class Ecriture>
http::Gestionnaire route_idee_page(const BasePartagee& base, Ecriture ecrire) {
  return [base, ecrire](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "id"));
    return ecrire_puis_page(base, manga, [&](Connexion& c) { return ecrire(c, manga, idee); });
  };
}

}  // namespace

void inscrire_routes_page_atelier(http::Routeur& r, const BasePartagee& base) {
  r.get("/api/mangas/{manga_id}/atelier/page", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_page(avec_base(base, [&](Connexion& c) { return charger_page_atelier(c, manga); }));
  });
  r.get("/api/mangas/{manga_id}/atelier/boite/page", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // The list must be named, while the start and the size fall back to 0 and 40.
    auto nom_liste = TRY(http::parametre_requis(q, "liste"));
    auto debut = TRY(http::naturel_requete(q, "debut", 0));
    auto nombre = TRY(http::naturel_requete(q, "nombre", IDEES_BOITE_PAR_DEFAUT));
    const auto liste = lire_liste_boite(nom_liste);
    // An unknown list is refused before the database is taken, so this answer comes first even
    // when the project does not exist.
    if (!liste) return reponse_erreur(Erreur::refuse("Cette liste n'existe pas."));
    // `nombre` goes through as asked; page_boite is what bounds it.
    return repondre_page(avec_base(base, [&](Connexion& c) { return page_boite(c, manga, *liste, debut, nombre); }));
  });

  // The forms without a page are passed here because the others would also write every idea of the
  // box, only for ecrire_puis_page to load its own page afterwards.
  r.post("/api/mangas/{manga_id}/atelier/page/reglage",
         route_corps_page(base, reglage_atelier_depuis_json, regler_atelier_sans_etat));
  r.post("/api/mangas/{manga_id}/atelier/page/genre",
         route_corps_page(base, reponse_genre_depuis_json, repondre_genre_sans_etat));
  // Written out because the write also takes a sheet and a day. The day is read before the body,
  // so a request lacking both is answered for the day.
  r.post("/api/mangas/{manga_id}/atelier/page/coeurs/{fiche}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche"));
    auto jour = TRY(http::parametre_requis(q, "jour"));
    auto coeur = TRY(http::corps_lu(q, coeur_depuis_json));
    return ecrire_puis_page(base, manga,
                            [&](Connexion& c) { return enregistrer_coeur_sans_etat(c, manga, fiche, coeur, jour); });
  });

  r.post("/api/mangas/{manga_id}/atelier/page/boite",
         route_corps_page(base, nouvelle_idee_depuis_json, jeter_idee_sans_etat));
  // Needs both an idea from the path and a body, which neither helper reads together.
  r.post("/api/mangas/{manga_id}/atelier/page/boite/{id}/ranger", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto idee = TRY(http::entier_chemin(q, "id"));
    auto place = TRY(http::corps_lu(q, rangement_depuis_json));
    return ecrire_puis_page(base, manga,
                            [&](Connexion& c) { return ranger_idee_boite_sans_etat(c, manga, idee, place); });
  });
  r.post("/api/mangas/{manga_id}/atelier/page/boite/{id}/retirer", route_idee_page(base, retirer_idee_boite_sans_etat));
  r.post("/api/mangas/{manga_id}/atelier/page/boite/{id}/reserve",
         route_idee_page(base, reserver_idee_boite_sans_etat));
}

}  // namespace zarn

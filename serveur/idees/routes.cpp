/*
 * Binds the HTTP paths for ideas, sheets, sessions and kept summaries to the functions that do the
 * work. A handler reads the numbers in its path first, then its query or body if it has one, and
 * only then asks for a connection; the first failure ends it through TRY. The result, value or
 * error, goes to repondre or repondre_direct, which makes the response. inscrire_routes_idees is
 * the single entry point and passes the state's base to the four groups.
 */
#include "serveur/idees/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/idees/corps.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/idees/page.hpp"
#include "serveur/idees/ranger_seance.hpp"
#include "serveur/idees/resumes.hpp"
#include "serveur/idees/seance.hpp"

namespace zarn {

using http::Requete;

// Whole idea lists (every idea, the reserve, a sheet's filed ideas) and the kept summaries are
// written in one pass (repondre_direct): on a long story they run to megabytes. The rest is small
// and built as a value (repondre): the sheets, a page, the session with its notebook, one sheet or
// idea.
namespace {

// Each handler captures base by value because it runs after this function has returned, when the
// reference received here may no longer be valid. The declared return type ReponseHttp is what
// lets TRY leave a handler with an error while the last line returns a response.
void inscrire_listes(http::Routeur& r, const BasePartagee& base) {
  r.get("/api/mangas/{manga_id}/idees", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return idees_du_manga(c, manga); }));
  });
  r.get("/api/mangas/{manga_id}/reserve", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return idees_ou(c, IdeesOu::ReserveDuManga, manga); }));
  });
  r.get("/api/mangas/{manga_id}/fiches", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return fiches_du_manga(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/fiches", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // The path is read before the body, so a bad manga_id is reported first even when the body is
    // unreadable too.
    auto fiche = TRY(http::corps_lu(q, lire_nouvelle_fiche));
    return repondre(avec_base(base, [&](Connexion& c) { return ajouter_fiche(c, manga, fiche.genre, fiche.nom); }));
  });
  r.get("/api/mangas/{manga_id}/fiches/{fiche_id}", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche_id"));
    // Both numbers go down together, so fiche_et_idees can tell whether the sheet belongs to the
    // project named in the path.
    return repondre_direct(avec_base(base, [&](Connexion& c) { return fiche_et_idees(c, manga, fiche); }));
  });
}

// Takes the whole state beside the base because filing a session also needs the backup folder. The
// other session routes need only a connection.
void inscrire_seance(http::Routeur& r, const BasePartagee& base, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/seance", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return ouvrir_seance(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/seance/{seance_id}/idees", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto seance = TRY(http::entier_chemin(q, "seance_id"));
    // Notebook ideas and kept leads share one body reader; what sets them apart is the function
    // called at the end, which records the origin as auteur or agent.
    auto texte = TRY(http::corps_lu(q, lire_nouvelle_idee));
    return repondre(avec_base(base, [&](Connexion& c) { return ajouter_idee_carnet(c, manga, seance, texte); }));
  });
  r.post("/api/mangas/{manga_id}/seance/{seance_id}/pistes", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto seance = TRY(http::entier_chemin(q, "seance_id"));
    auto texte = TRY(http::corps_lu(q, lire_nouvelle_idee));
    return repondre(avec_base(base, [&](Connexion& c) { return garder_piste(c, manga, seance, texte); }));
  });
  // The backup folder comes from the state, never from the request.
  const auto sauvegardes = etat.dossier_sauvegardes;
  r.post("/api/mangas/{manga_id}/seance/{seance_id}/rangement", [base, sauvegardes](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto seance = TRY(http::entier_chemin(q, "seance_id"));
    auto decisions = TRY(http::corps_lu(q, lire_decisions));
    // Unlike its neighbours, this call receives the shared base and not a connection lent by
    // avec_base, so it obtains its own access to the database.
    return repondre(ranger_seance_et_copier(base, manga, seance, decisions, sauvegardes));
  });
}

// Registers the listing and the removal only; garder_resume, which writes a summary, is not bound
// to a path here.
void inscrire_resumes(http::Routeur& r, const EtatServeur& etat) {
  // A local copy, so that the handlers can capture it by name and do not depend on the lifetime of
  // etat.
  const BasePartagee base = etat.base;
  r.get("/api/mangas/{manga_id}/resumes", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre_direct(avec_base(base, [&](Connexion& c) { return lister_resumes_gardes(c, manga); }));
  });
  r.post("/api/mangas/{manga_id}/resumes/{id}/retirer", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    // The answer is the list after the removal, so a client can redraw from it without a second
    // request.
    return repondre_direct(avec_base(base, [&](Connexion& c) { return retirer_resume(c, manga, id); }));
  });
}

void inscrire_page(http::Routeur& r, const BasePartagee& base) {
  // The whole query is read before the list is: a bad key is the transport's 400 even when the
  // list is unknown too.
  r.get("/api/mangas/{manga_id}/idees/page", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto nom_liste = TRY(http::parametre_requis(q, "liste"));
    // An absent debut starts at 0 and an absent nombre takes NOMBRE_PAR_DEFAUT, so a query with
    // liste alone gives the first page.
    auto debut = TRY(http::naturel_requete(q, "debut", 0));
    auto nombre = TRY(http::naturel_requete(q, "nombre", NOMBRE_PAR_DEFAUT));
    // An absent cherche becomes an empty string: page_idees receives the same value for a missing
    // search as for an empty one.
    auto cherche = TRY(http::parametre_unique(q, "cherche")).value_or(std::string());
    const auto liste = lire_liste(nom_liste);
    // An unknown list name is refused here, before a connection is asked for, which also makes the
    // dereference of liste below valid.
    if (!liste) return reponse_erreur(Erreur::refuse("Cette liste n'existe pas."));
    return repondre(
        avec_base(base, [&](Connexion& c) { return page_idees(c, manga, *liste, cherche, debut, nombre); }));
  });
}

}  // namespace

void inscrire_routes_idees(http::Routeur& r, const EtatServeur& etat) {
  inscrire_listes(r, etat.base);
  inscrire_seance(r, etat.base, etat);
  inscrire_page(r, etat.base);
  inscrire_resumes(r, etat);
}

}  // namespace zarn

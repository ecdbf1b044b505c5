/*
 * Binds HTTP paths to the readings made by the model. A handler turns path segments into numbers,
 * calls one reading function with them and the request's language, and hands the result to a
 * response writer; a TRY that fails ends the handler before the reading starts. What a handler
 * needs from the server state is copied into its lambda at registration, because the router calls
 * it long after the registering function has returned.
 */
#include "serveur/lectures/routes.hpp"

#include "serveur/bible/reponse_ia.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/lectures/directions.hpp"
#include "serveur/lectures/lecture_lien.hpp"
#include "serveur/lectures/portrait.hpp"
#include "serveur/lectures/pouvoir_agent.hpp"
#include "serveur/lectures/rebond.hpp"
#include "serveur/lectures/recap.hpp"
#include "serveur/lectures/relecture.hpp"
#include "serveur/lectures/resume_ia.hpp"
#include "serveur/lectures/trous.hpp"

namespace zarn {

using http::Requete;

namespace {

// Neither reads a body.
void inscrire_personnages(http::Routeur& r, const EtatServeur& etat) {
  // The whole state is captured by value: etat is a reference parameter, and capturing it by
  // reference would leave the stored handler tied to the caller's object.
  r.post("/api/mangas/{manga_id}/personnages/{fiche_id}/agent", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche_id"));
    return ecrire_texte_proposes(portrait_personnage(etat, manga, fiche, q.langue));
  });
  // Here {id} is the link's own row, not one of its two characters; the reply has the same shape
  // as the portrait's, a text and a count of proposals.
  r.post("/api/mangas/{manga_id}/relations/{id}/agent", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto id = TRY(http::entier_chemin(q, "id"));
    return ecrire_texte_proposes(lire_lien(etat, manga, id, q.langue));
  });
}

// The readings of the open session: the recap never fails for want of a model.
void inscrire_seance(http::Routeur& r, const EtatServeur& etat) {
  r.get("/api/mangas/{manga_id}/seance/{seance_id}/recap", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto seance = TRY(http::entier_chemin(q, "seance_id"));
    return repondre(recap_seance(etat, manga, seance, q.langue));
  });
  r.post("/api/mangas/{manga_id}/seance/{seance_id}/rebond", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto seance = TRY(http::entier_chemin(q, "seance_id"));
    return repondre(rebondir_seance(etat, manga, seance, q.langue));
  });
}

// Both routes go through resumer_element and differ only in the genre placed beside the id: 5
// names a sheet on the first path and an arc on the second, so a swapped genre would summarise the
// wrong subject.
void inscrire_resumes(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/resumes/fiches/{fiche_id}", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto fiche = TRY(http::entier_chemin(q, "fiche_id"));
    return repondre(resumer_element(etat, manga, {GenreSujetResume::Fiche, fiche}, q.langue));
  });
  r.post("/api/mangas/{manga_id}/resumes/arcs/{arc_id}", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto arc = TRY(http::entier_chemin(q, "arc_id"));
    return repondre(resumer_element(etat, manga, {GenreSujetResume::Arc, arc}, q.langue));
  });
}

void inscrire_trous(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/histoire/chapitres/{numero}/trous", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto numero = TRY(http::naturel_chemin(q, "numero"));
    // The result is unpacked by hand because ecrire_remarques already yields the JSON text of the
    // body; the error branch must come first, since *remarques needs a value.
    const auto remarques = chercher_trous(etat, manga, numero, q.langue);
    if (!remarques) return reponse_erreur(remarques.error());
    return reponse_json_texte(ecrire_remarques(*remarques));
  });
}

void inscrire_pouvoir(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/pouvoir/agent",
         [base = etat.base, agent = etat.agent](const Requete& q) -> ReponseHttp {
           const auto manga = TRY(http::entier_chemin(q, "manga_id"));
           // The body is read before the chat object is checked, so a malformed body gets its own
           // refusal even when no model is set.
           const auto demande = TRY(http::corps_enregistrement<DemandePouvoir>(q));
           // demander_agent_pouvoir takes the chat object by reference, so a null pointer has to
           // be answered here, before the dereference.
           if (!agent) return reponse_erreur(Erreur::cle_agent());
           return repondre(demander_agent_pouvoir(base, *agent, manga, demande, q.langue));
         });
}

void inscrire_directions(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/univers/styles/ia/directions",
         [base = etat.base, agent = etat.agent](const Requete& q) -> ReponseHttp {
           auto manga = TRY(http::entier_chemin(q, "manga_id"));
           // The raw pointer may be null, and the callee then gives the refusal. It stays valid
           // during the call because the lambda holds its own shared copy of the chat object.
           return repondre(carte_monde::proposer_directions(base, agent.get(), manga, q.langue));
         });
}

// The model is asked with the database lock released: the handler takes it twice, briefly.
void inscrire_relecture(http::Routeur& r, const EtatServeur& etat) {
  r.post("/api/mangas/{manga_id}/bible/relire",
         [base = etat.base, agent = etat.agent](const Requete& q) -> ReponseHttp {
           auto manga = TRY(http::entier_chemin(q, "manga_id"));
           return repondre(relire_bible(base, agent.get(), manga, q.langue));
         });
}

}  // namespace

// etat must be complete by now: a base or chat object set on it later does not reach handlers
// already registered. The order of the calls below is free, as no path can match two of these
// patterns.
void inscrire_routes_lectures(http::Routeur& r, const EtatServeur& etat) {
  inscrire_personnages(r, etat);
  inscrire_seance(r, etat);
  inscrire_resumes(r, etat);
  inscrire_trous(r, etat);
  inscrire_pouvoir(r, etat);
  inscrire_directions(r, etat);
  inscrire_relecture(r, etat);
}

}  // namespace zarn

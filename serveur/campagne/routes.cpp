/*
 * Connects the campaign's HTTP addresses to the functions that read and write its state. Each
 * handler decodes its inputs first, the manga from the path and then the query or body, and TRY
 * returns the refusal before the database is used. The state routes then run one function within
 * avec_base, while the coach route receives the shared base itself.
 */
#include "serveur/campagne/routes.hpp"

#include "serveur/campagne/coach.hpp"
#include "serveur/campagne/etat.hpp"
#include "serveur/campagne/reponses.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

namespace {

// The required query value `jour` (the author's day).
http::Extrait<std::string> jour_requete(const Requete& q) {
  // Two layers come back: an error when the parameter cannot be read, then an optional that is
  // empty when it is absent. Both must be checked before the double dereference below.
  auto jour = http::parametre_unique(q, "jour");
  if (!jour) return tl::unexpected(std::move(jour.error()));
  if (!*jour) return tl::unexpected(http::refus_texte(400, "Failed to deserialize query string: missing field `jour`"));
  return std::move(**jour);
}

}  // namespace

void inscrire_routes_campagne(http::Routeur& r, const EtatServeur& etat) {
  // The handlers hold copies of the shared handles, because they run after this function has
  // returned and must not depend on the reference etat.
  const BasePartagee base = etat.base;

  r.get("/api/mangas/{manga_id}/campagne", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto jour = TRY(jour_requete(q));
    return repondre(avec_base(base, [&](Connexion& c) { return charger_etat_campagne(c, manga, jour); }));
  });

  r.post("/api/mangas/{manga_id}/campagne/reponse", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // Here the day travels in the body beside the answer, and likewise for a mark; the state and
    // goal routes take it from the query.
    auto reponse = TRY(http::corps_lu(q, nouvelle_reponse_depuis_json));
    return repondre(avec_base(base, [&](Connexion& c) { return repondre_mission(c, manga, reponse); }));
  });

  r.post("/api/mangas/{manga_id}/campagne/marque", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto marque = TRY(http::corps_lu(q, marque_depuis_json));
    return repondre(avec_base(base, [&](Connexion& c) { return marquer_mission(c, manga, marque); }));
  });

  r.post("/api/mangas/{manga_id}/campagne/but", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto jour = TRY(jour_requete(q));
    auto but = TRY(http::corps_lu(q, reglage_but_depuis_json));
    return repondre(avec_base(base, [&](Connexion& c) { return regler_but(c, manga, jour, but); }));
  });

  // Only the author's own account answers: no provider from the environment, no relay.
  const EtatMonIaPartage mon_ia = etat.mon_ia;
  r.post("/api/mangas/{manga_id}/campagne/coach", [base, mon_ia](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto demande = TRY(http::corps_lu(q, demande_coach_depuis_json));
    // The account is looked up when the coach asks for it, not at registration, so a key added
    // while the server runs counts from the next request. A null result means no account and makes
    // the coach refuse.
    const SourceDiscussion compte = [mon_ia]() -> DiscussionPartagee {
      return mon_ia ? fournisseur_mon_ia(*mon_ia) : nullptr;
    };
    return repondre(demander_coach(base, compte, manga, demande, q.langue));
  });
}

}  // namespace zarn

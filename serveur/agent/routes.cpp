/*
 * Registers the agent's HTTP endpoints and turns what the agent code returns into replies. A
 * handler reads its path numbers first, then its body if it takes one, and TRY leaves with the
 * error at the first bad input, before any agent work starts. Handlers that capture `base` do
 * their work inside avec_base, which lends them the connection for one call; those that capture
 * `etat` call the agent code without taking the connection here.
 */
#include "serveur/agent/routes.hpp"

#include "serveur/agent/aide.hpp"
#include "serveur/agent/choix_pris.hpp"
#include "serveur/agent/commande.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/agent/noms.hpp"
#include "serveur/agent/pipeline.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_agent(http::Routeur& r, const EtatServeur& etat) {
  // The handlers run after this function has returned, so they capture copies; a reference to the
  // `etat` parameter could dangle by then.
  const BasePartagee base = etat.base;
  const agent::OutilsAgentPartages outils = etat.outils_agent;

  r.get("/api/mangas/{manga_id}/agent", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return agent::lire_fil(c, manga); }));
  });

  // A request may wait minutes for up to three model calls: the route sets no delay of its own,
  // and the author leaving stops the call in flight.
  r.post("/api/mangas/{manga_id}/agent",
         [etat](const Requete& q) -> ReponseHttp {
           auto manga = TRY(http::entier_chemin(q, "manga_id"));
           auto demande = TRY(http::corps_lu(q, agent::demande_agent_depuis_json));
           // Not wrapped in avec_base: the pipeline takes the connection step by step, and holding
           // it here would block other database work while the model answers. The raw pointer
           // stays valid because `q` outlives this synchronous call.
           return repondre(agent::traiter_demande_agent(etat, manga, demande, q.abandon.get()));
         },
         {.execution = http::Execution::Longue});

  r.post("/api/aide", [etat](const Requete& q) -> ReponseHttp {
    auto demande = TRY(http::corps_lu(q, agent::demande_aide_depuis_json));
    return repondre(agent::demander_aide(etat, demande));
  });

  r.post("/api/mangas/{manga_id}/noms", [etat](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto demande = TRY(http::corps_lu(q, agent::demande_noms_depuis_json));
    auto noms = agent::proposer_noms(etat, manga, demande);
    // The names are wrapped by hand under a "noms" key, so the error has to be turned into a reply
    // here as well.
    if (!noms) return reponse_erreur(noms.error());
    json::JsonOrdonne corps = json::JsonOrdonne::object();
    corps["noms"] = *noms;
    return repondre_json(corps);
  });

  r.post("/api/mangas/{manga_id}/agent/nouvelle", [base](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return repondre(avec_base(base, [&](Connexion& c) { return agent::nouveau_fil(c, manga); }));
  });

  r.post("/api/mangas/{manga_id}/agent/commande", [base, outils](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    // The command's arguments are free values: a key given twice there keeps its last value.
    auto lancer = TRY(http::corps_lu(q, agent::lancer_depuis_json, [](std::string_view chemin) {
      // The test with the trailing slash keeps the exception to this subtree: "/params/nom" keeps
      // its last value, while "/paramsx" or "/outil" has its duplicates marked.
      const bool params = chemin == "/params" || chemin.starts_with("/params/");
      return params ? json::Doublons::GarderDernier : json::Doublons::Marquer;
    }));
    return repondre(
        avec_base(base, [&](Connexion& c) { return agent::commande_directe(c, manga, lancer, outils.get()); }));
  });

  r.post("/api/mangas/{manga_id}/agent/actions/{id}/confirmer", [base, outils](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto action = TRY(http::entier_chemin(q, "id"));
    return repondre(avec_base(
        base, [&](Connexion& c) { return agent::trancher_proposition(c, manga, action, true, outils.get()); }));
  });

  // Both undo routes share one handler body. `tout` is captured by value because the loop variable
  // is gone when a request arrives; true undoes the whole exchange the action belongs to.
  for (const bool tout : {false, true}) {
    r.post(
        tout ? "/api/mangas/{manga_id}/agent/actions/{id}/annuler-tout"
             : "/api/mangas/{manga_id}/agent/actions/{id}/annuler",
        [base, tout](const Requete& q) -> ReponseHttp {
          auto manga = TRY(http::entier_chemin(q, "manga_id"));
          auto action = TRY(http::entier_chemin(q, "id"));
          return repondre(avec_base(base, [&](Connexion& c) { return agent::defaire_action(c, manga, action, tout); }));
        });
  }

  r.post("/api/mangas/{manga_id}/agent/choix/{discussion}/{rang}", [base, outils](const Requete& q) -> ReponseHttp {
    auto manga = TRY(http::entier_chemin(q, "manga_id"));
    auto discussion = TRY(http::entier_chemin(q, "discussion"));
    auto rang = TRY(http::naturel_chemin(q, "rang"));
    return repondre(
        avec_base(base, [&](Connexion& c) { return agent::prendre_choix(c, manga, discussion, rang, outils.get()); }));
  });
}

}  // namespace zarn

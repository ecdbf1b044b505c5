#include "serveur/compte/routes.hpp"

#include <optional>
#include <string>

#include "serveur/communs/images_a_remplacer.hpp"
#include "serveur/compte/cle.hpp"
#include "serveur/compte/connexion.hpp"
#include "serveur/compte/operations.hpp"
#include "serveur/compte/synchro.hpp"
#include "serveur/http/page_retour.hpp"
#include "serveur/http/requete.hpp"

namespace zarn {

using http::Requete;

void inscrire_routes_compte(http::Routeur& r, const EtatServeur& etat) {
  // Null only in tests that build a bare state: the routes are still declared.
  const compte::EtatComptePartage c = etat.compte ? etat.compte : std::make_shared<compte::EtatCompte>();
  const auto chemin_base = etat.chemin_base;
  const BasePartagee base = etat.base;
  // `refus`: the refusal of this request alone, said in `erreur` in place of the state's.
  auto statut = [c, source = SourceBase{etat.chemin_base, etat.base}](std::optional<std::string> refus = std::nullopt) {
    auto s = compte::statut_compte(*c);
    if (refus) s.erreur = std::move(refus);
    s.images_a_remplacer = lire_images_a_remplacer(source);
    return repondre_json(json::JsonOrdonne(s));
  };

  r.get("/api/compte", [statut](const Requete&) { return statut(); });
  r.post("/api/compte/adresse", [c, base, statut](const Requete& q) -> ReponseHttp {
    auto adresse = TRY(http::corps_champ_texte(q, "adresse"));
    TRY(compte::changer_adresse(*c, base, adresse));
    return statut();
  });
  r.post("/api/compte/deconnexion", [c, base, statut](const Requete&) -> ReponseHttp {
    TRY(compte::deconnecter_compte(*c, base));
    return statut();
  });
  r.post("/api/compte/effacer-en-ligne", [c, source = SourceBase{etat.chemin_base, etat.base}, statut](const Requete&) {
    compte::effacer_en_ligne(*c, source);
    return statut();
  });
  r.post("/api/compte/connexion", [c, statut](const Requete&) {
    compte::demarrer_connexion_compte(*c);
    return statut();
  });
  // Reached from the service's page in the browser, without the session token: only a return that
  // completes ends the pending sign-in.
  r.get("/api/compte/retour",
        [c, source = SourceBase{etat.chemin_base, etat.base}](const Requete& q) -> ReponseHttp {
          auto ticket = TRY(http::parametre_unique(q, "ticket"));
          auto erreur = TRY(http::parametre_unique(q, "erreur"));
          return page_retour_connexion(q.entetes, compte::terminer_connexion_compte(*c, source, ticket, erreur));
        },
        {.session = false});
  r.get("/api/compte/cle", [c](const Requete&) -> ReponseHttp {
    auto cle = compte::lire_cle_compte(*c);
    if (!cle) return reponse_erreur(cle.error());
    auto reponse = repondre_json(json::JsonOrdonne(*cle));
    // The account's master key: no cache anywhere keeps it.
    reponse.entetes.emplace_back("cache-control", "no-store");
    return reponse;
  });
  r.post("/api/compte/cle", [c, statut](const Requete& q) -> ReponseHttp {
    auto phrase = TRY(http::corps_champ_texte(q, "phrase"));
    return statut(compte::entrer_cle_compte(*c, phrase));
  });
  r.post("/api/compte/synchroniser", [c, chemin_base, statut](const Requete&) {
    // The run records its own outcome, "deja_en_cours" included.
    auto issue = compte::synchroniser_compte(*c, chemin_base, true);
    if (!issue && issue.error() == "deja_en_cours") compte::noter_erreur(*c, "deja_en_cours");
    return statut();
  });
}

}  // namespace zarn

#include "serveur/pouvoir/routes.hpp"

#include "serveur/http/reponse.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/pouvoir/elements.hpp"
#include "serveur/pouvoir/interactions.hpp"
#include "serveur/pouvoir/propositions.hpp"
#include "serveur/pouvoir/reponse.hpp"
#include "serveur/pouvoir/retrait.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "serveur/pouvoir/vision.hpp"
#include "types/pouvoir/corps.hpp"

namespace zarn {

using http::Requete;

namespace {

// A route whose body is one record and whose operation answers the power state.
template <class Corps, class Operation>
http::Gestionnaire ecriture(const BasePartagee& base, Operation operation) {
  return [base, operation](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto corps = TRY(http::corps_enregistrement<Corps>(q));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return operation(c, manga, corps); }));
  };
}

}  // namespace

void inscrire_routes_pouvoir(http::Routeur& r, const EtatServeur& etat) {
  const BasePartagee base = etat.base;
  constexpr std::string_view RACINE = "/api/mangas/{manga_id}/pouvoir";
  const auto chemin = [&](std::string_view suite) { return std::string(RACINE) + std::string(suite); };

  r.get(chemin(""), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return charger_etat_pouvoir(c, manga); }));
  });

  r.post(chemin("/vision"), ecriture<Vision>(base, enregistrer_vision));
  r.post(chemin("/elements"), ecriture<Element>(base, ecrire_element_pouvoir));
  r.post(chemin("/elements/retirer"), ecriture<RetraitPouvoir>(base, retirer_element));
  r.post(chemin("/interactions"), ecriture<NouvelleInteraction>(base, poser_interaction));

  // The only system route that answers the new system alone.
  r.post(chemin("/systemes"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto demande = TRY(http::corps_enregistrement<NouveauSysteme>(q));
    return repondre(avec_base(base, [&](Connexion& c) { return creer_systeme(c, manga, demande); }));
  });

  r.post(chemin("/systemes/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    const auto systeme = TRY(http::corps_enregistrement<Systeme>(q));
    return ecrire_etat_pouvoir(
        avec_base(base, [&](Connexion& c) { return enregistrer_systeme(c, manga, id, systeme); }));
  });

  r.post(chemin("/systemes/{id}/retirer"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return retirer_systeme(c, manga, id); }));
  });

  r.post(chemin("/propositions/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    const auto decision = TRY(http::corps_enregistrement<DecisionPouvoir>(q));
    return ecrire_etat_pouvoir(
        avec_base(base, [&](Connexion& c) { return decider_proposition(c, manga, id, decision.accepter); }));
  });
}

}  // namespace zarn

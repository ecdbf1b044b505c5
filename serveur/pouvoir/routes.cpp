/*
 * Binds the addresses of the power screen to the operations that read or change it. A handler
 * reads the integers of the path, then the body if the route has one, and only then borrows the
 * connection through avec_base, so a malformed request ends before the base is used. Two templates
 * cover the routes with a manga and one record; those with a second id in the path, or with
 * another kind of reply, are written out.
 */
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
#include "types/version_lue.hpp"

namespace zarn {

using http::Requete;

namespace {

// A route whose body is one record and whose operation answers the power state.
template <class Corps, class Operation>
http::Gestionnaire ecriture(const BasePartagee& base, Operation operation) {
  // The base and the operation are copied into the handler because it runs after the registration
  // has returned. The inner lambda can capture by reference, since its result is used before the
  // handler ends.
  return [base, operation](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto corps = TRY(http::corps_enregistrement<Corps>(q));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return operation(c, manga, corps); }));
  };
}

// The same for a record that the screen read before and sends back changed: it names the version
// it read (`requise`: the screen replaces the whole record, so it must).
template <class Corps, class Operation>
http::Gestionnaire ecriture_versionnee(const BasePartagee& base, Operation operation, bool (*requise)(const Corps&)) {
  return [base, operation, requise](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto corps = TRY(http::corps_enregistrement_versionne<Corps>(q));
    // The body has to be read first, as requise decides from its content. When no version is
    // demanded, one that was sent still reaches the operation.
    if (requise(corps.valeur)) TRY(http::version_requise(corps.version));
    return ecrire_etat_pouvoir(
        avec_base(base, [&](Connexion& c) { return operation(c, manga, corps.valeur, corps.version); }));
  };
}

// A vision has no id that could mark it as new, so a version is demanded whatever the body holds.
bool toujours(const Vision&) { return true; }
// A new element (id 0) has no version yet.
bool element_existant(const Element& e) {
  // The visit is generic, so each alternative of Element needs an id. A technique with id 21 must
  // come with a version; with id 0 it may come without.
  return std::visit([](const auto& x) { return x.id != 0; }, e);
}
// A pair of the matrix that had no row when the screen read it names none.
bool jamais(const NouvelleInteraction&) { return false; }

}  // namespace

void inscrire_routes_pouvoir(http::Routeur& r, const EtatServeur& etat) {
  // A copy, so that the handlers keep the base without holding a reference to etat.
  const BasePartagee base = etat.base;
  constexpr std::string_view RACINE = "/api/mangas/{manga_id}/pouvoir";
  // The suffix is appended as it is: "/vision" gives "/api/mangas/{manga_id}/pouvoir/vision", and
  // the empty suffix gives the root itself. The names in braces are those that entier_chemin asks
  // for.
  const auto chemin = [&](std::string_view suite) { return std::string(RACINE) + std::string(suite); };

  r.get(chemin(""), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    return ecrire_etat_pouvoir(avec_base(base, [&](Connexion& c) { return charger_etat_pouvoir(c, manga); }));
  });

  r.post(chemin("/vision"), ecriture_versionnee<Vision>(base, enregistrer_vision, toujours));
  r.post(chemin("/elements"),
         ecriture_versionnee<Element>(
             base,
             [](Connexion& c, std::int64_t manga, const Element& e, const std::optional<std::string>& version) {
               return ecrire_element_pouvoir(c, manga, e, version);
             },
             element_existant));
  r.post(chemin("/elements/retirer"), ecriture<RetraitPouvoir>(base, retirer_element));
  // The version stays optional in the request, and poser_interaction receives it either way.
  r.post(chemin("/interactions"), ecriture_versionnee<NouvelleInteraction>(base, poser_interaction, jamais));

  // The only system route that answers the new system alone.
  r.post(chemin("/systemes"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto demande = TRY(http::corps_enregistrement<NouveauSysteme>(q));
    const auto systeme = avec_base(base, [&](Connexion& c) { return creer_systeme(c, manga, demande); });
    if (!systeme) return reponse_erreur(systeme.error());
    // The reply carries the version because the next save, through /systemes/{id}, is refused
    // without one.
    return repondre_json(json::JsonOrdonne(avec_version(*systeme)));
  });

  r.post(chemin("/systemes/{id}"), [base](const Requete& q) -> ReponseHttp {
    const auto manga = TRY(http::entier_chemin(q, "manga_id"));
    const auto id = TRY(http::entier_chemin(q, "id"));
    // The id of the path is the one used for the save; an id inside the body does not choose the
    // row.
    const auto corps = TRY(http::corps_enregistrement_versionne<Systeme>(q));
    TRY(http::version_requise(corps.version));
    return ecrire_etat_pouvoir(
        avec_base(base, [&](Connexion& c) { return enregistrer_systeme(c, manga, id, corps.valeur, corps.version); }));
  });

  // Takes no body and asks for no version: the two ids of the path are the whole request.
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

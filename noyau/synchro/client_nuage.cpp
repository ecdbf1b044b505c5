/*
 * Builds requests to the cloud service, sends them, and turns the replies into values or typed
 * sync errors. Requests without a token go straight out and are judged at once; those with one
 * pass through envoyer_avec_jeton, whose callbacks read and replace the pair held in the client.
 * The authorised path returns the raw reply, so its caller must hand it to lire_reponse_nuage to
 * learn whether the status is a failure.
 */
#include "noyau/synchro/client_nuage.hpp"

#include "noyau/service_autorise.hpp"
#include "types/json_champs.hpp"

namespace zarn::synchro {

namespace {

constexpr std::string_view TYPE_JSON = "application/json; charset=utf-8";

// The service refuses a token with 401, or with 403 and "jeton refusé" in its body.
constexpr std::string_view JETON_REFUSE = "jeton refusé";

// The text counts only for a 403: a 403 with any other erreur is Service, while a 401 is
// SessionRefusee whatever its body says.
CauseSynchro cause_du_statut(long statut, std::string_view erreur) {
  if (statut == 401 || (statut == 403 && erreur == JETON_REFUSE)) return CauseSynchro::SessionRefusee;
  if (statut == 429) return CauseSynchro::TropDeDemandes;
  return CauseSynchro::Service;
}

// An absent corps leaves body and type empty; a corps holding JSON null is still sent, as the text
// "null".
service::RequeteService requete_nuage(const ClientNuage& client, std::string_view methode, std::string_view chemin,
                                      const std::optional<json::Json>& corps,
                                      const service::FluxReponse* flux = nullptr) {
  service::RequeteService r{std::string(methode), client.adresse + std::string(chemin), {}, {}, client.abandon, flux};
  if (corps) {
    r.corps = json::ecrire(*corps);
    r.type = TYPE_JSON;
  }
  return r;
}

}  // namespace

// abandon and renouveler keep their defaults here: a caller that needs a shutdown signal or a
// shared renewal sets them before the first request.
ClientNuage nouveau_client_nuage(std::string_view adresse, std::optional<Jetons> jetons,
                                 service::DelaisService delais) {
  return ClientNuage{
      service::base_service(adresse), std::move(jetons),
      service::agent_service(
          {.delai = delais.total, .delai_inactivite = delais.inactivite, .taille_max = REPONSE_NUAGE_MAX})};
}

Resultat<json::Json> envoyer_requete_nuage(ClientNuage& client, std::string_view chemin, const json::Json& valeur) {
  auto reponse =
      TRY(service::envoyer(client.agent, requete_nuage(client, "POST", chemin, std::optional<json::Json>(valeur))));
  return lire_reponse_nuage(reponse);
}

Resultat<Jetons> renouveler_jetons(ClientNuage& client) {
  if (!client.jetons) return Echec(Erreur::synchro("pas connecté", CauseSynchro::PasConnecte));
  // Sent without the bearer token, so a refused renewal comes back as an error and cannot start
  // another renewal.
  const auto nouvelles = TRY(envoyer_requete_nuage(client, "/compte/renouveler",
                                                   json::Json{{"renouvellement", client.jetons->renouvellement}}));
  // Assigned only once the request and the reading have both succeeded, which is what keeps the
  // old pair on failure.
  client.jetons = TRY(lire_jetons(nouvelles));
  return *client.jetons;
}

namespace {

// The check for a pair comes first because both callbacks dereference client.jetons. They read it
// when called, so the repeated request carries the renewed token.
Resultat<http_client::Reponse> envoyer_avec_jeton(ClientNuage& client, service::RequeteService requete) {
  if (!client.jetons) return Echec(Erreur::synchro("pas connecté", CauseSynchro::PasConnecte));
  const service::SourceJeton jeton{[&]() -> Resultat<std::string> { return client.jetons->acces; },
                                   [&]() -> Resultat<std::string> {
                                     // The callback only returns a pair, so it is stored here;
                                     // renouveler_jetons stores its own, so its result is dropped.
                                     if (client.renouveler)
                                       client.jetons = TRY(client.renouveler(*client.jetons));
                                     else
                                       TRY(renouveler_jetons(client));
                                     return client.jetons->acces;
                                   }};
  // A second 401 goes back as it is: the caller reads it as a refused sign-in.
  return service::envoyer_autorise(client.agent, std::move(requete), jeton);
}

}  // namespace

Resultat<http_client::Reponse> requete_autorisee(ClientNuage& client, std::string_view methode, std::string_view chemin,
                                                 const std::optional<json::Json>& corps,
                                                 const service::FluxReponse* flux) {
  return envoyer_avec_jeton(client, requete_nuage(client, methode, chemin, corps, flux));
}

Resultat<http_client::Reponse> requete_autorisee(ClientNuage& client, std::string_view chemin,
                                                 http_client::SourceCorps source) {
  service::RequeteService requete = requete_nuage(client, "POST", chemin, std::nullopt);
  requete.source = std::move(source);
  // Set by hand, since requete_nuage gives a type only when it is passed a body.
  requete.type = TYPE_JSON;
  return envoyer_avec_jeton(client, std::move(requete));
}

Resultat<json::Json> lire_reponse_nuage(const http_client::Reponse& reponse) {
  auto lu = json::lire(reponse.corps);
  // An unreadable body becomes null instead of an error, so the status still decides: a 502 with
  // an HTML page gives "serveur 502 : inconnu", and an empty 204 succeeds with null.
  json::Json valeur = lu ? std::move(*lu) : json::Json(nullptr);
  if (reponse.statut < 200 || reponse.statut > 299) {
    std::string erreur = "inconnu";
    if (valeur.is_object())
      if (auto it = valeur.find("erreur"); it != valeur.end() && it->is_string()) erreur = it->get<std::string>();
    const auto cause = cause_du_statut(reponse.statut, erreur);
    return Echec(Erreur::synchro("serveur " + std::to_string(reponse.statut) + " : " + erreur, cause));
  }
  return valeur;
}

Resultat<Jetons> lire_jetons(const json::Json& valeur) {
  json::Champs champs(valeur);
  Jetons j;
  j.acces = champs.texte("acces");
  j.renouvellement = champs.texte("renouvellement");
  // A field that does not read shows up only here, so j must not be used before this.
  auto lu = champs.fin(std::move(j));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error()), CauseSynchro::Service));
  return std::move(*lu);
}

// May replace the client's token pair on the way, if the access token is refused.
Resultat<Compte> lire_compte(ClientNuage& client) {
  auto reponse = TRY(requete_autorisee(client, "GET", "/compte"));
  const auto valeur = TRY(lire_reponse_nuage(reponse));
  json::Champs champs(valeur);
  Compte compte;
  compte.email = champs.texte("email");
  compte.octets = champs.entier<std::uint64_t>("octets");
  compte.credits = champs.entier<std::int64_t>("credits");
  auto lu = champs.fin(std::move(compte));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error()), CauseSynchro::Service));
  return std::move(*lu);
}

}  // namespace zarn::synchro

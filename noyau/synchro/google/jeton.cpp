/*
 * Posts forms to Google's token endpoint and turns each reply into an AccesGoogle or a classified
 * error. The sign-in and the refresh differ only in the form they build: both go through
 * corps_formulaire, then demander_jeton, which sends the body, sorts failures into causes and
 * leaves a good reply to lire_reponse_jeton. Of the two, only the refresh touches shared state,
 * writing the result into the ClientDrive. Reading an identity token is separate and needs no
 * network.
 */
#include "noyau/synchro/google/jeton.hpp"

#include "noyau/secret.hpp"
#include "noyau/service_autorise.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

namespace zarn::google {

namespace {

// The reply's members; others (token_type, scope) are ignored.
std::optional<AccesGoogle> lire_reponse_jeton(const json::Json& valeur, std::int64_t maintenant_ms) {
  // Also catches a body that was not JSON, which demander_jeton hands over as null.
  if (!valeur.is_object()) return std::nullopt;
  AccesGoogle acces;
  const auto jeton = valeur.find("access_token");
  if (jeton == valeur.end() || !jeton->is_string()) return std::nullopt;
  acces.access_token = jeton->get<std::string>();
  std::int64_t duree_ms = DUREE_JETON_DEFAUT_MS;
  // A null expires_in counts as absent and keeps the default, but any other non-integer, such as
  // the text "3600", refuses the whole reply. Seconds become milliseconds: 3600 gives 3,600,000.
  if (auto it = valeur.find("expires_in"); it != valeur.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    duree_ms = it->get<std::int64_t>() * 1000;
  }
  // Pairs each key with the address of its field, so both optional tokens follow one rule: absent
  // or null leaves the field empty, a non-text value refuses the reply.
  for (auto [cle, champ] : {std::pair{"refresh_token", &acces.refresh_token}, std::pair{"id_token", &acces.id_token}})
    if (auto it = valeur.find(cle); it != valeur.end() && !it->is_null()) {
      if (!it->is_string()) return std::nullopt;
      *champ = it->get<std::string>();
    }
  acces.expire_ms = maintenant_ms + duree_ms;
  return acces;
}

}  // namespace

std::string corps_formulaire(const Formulaire& formulaire) {
  std::string corps;
  for (const auto& [cle, valeur] : formulaire) {
    // The body is empty only before the first pair, since each pair writes at least its '='; so no
    // '&' leads or trails: a=1&b=2.
    if (!corps.empty()) corps += '&';
    corps += cle;
    corps += '=';
    corps += encoder_url(valeur);
  }
  return corps;
}

// redirection must be the same address the authorisation request carried, and verificateur the one
// its challenge was made from, or the endpoint refuses the code.
Formulaire formulaire_echange(std::string_view client_id, const std::optional<std::string>& client_secret,
                              std::string_view code, std::string_view verificateur, std::string_view redirection) {
  Formulaire f{{"grant_type", "authorization_code"},
               {"code", std::string(code)},
               {"client_id", std::string(client_id)},
               {"redirect_uri", std::string(redirection)},
               {"code_verifier", std::string(verificateur)}};
  // Without a secret the key is left out altogether; a secret that is present but empty would
  // still be sent, as "client_secret=".
  if (client_secret) f.emplace_back("client_secret", *client_secret);
  return f;
}

Formulaire formulaire_renouvellement(std::string_view renouvellement, std::string_view client_id,
                                     const std::optional<std::string>& client_secret) {
  Formulaire f{{"grant_type", "refresh_token"},
               {"refresh_token", std::string(renouvellement)},
               {"client_id", std::string(client_id)}};
  if (client_secret) f.emplace_back("client_secret", *client_secret);
  return f;
}

Resultat<AccesGoogle> demander_jeton(std::string_view adresse, std::string corps, std::chrono::milliseconds delai,
                                     const Horloge& horloge, const Abandon* abandon) {
  const auto agent = service::agent_service({.delai = delai});
  auto reponse = service::envoyer(
      agent, {"POST", std::string(adresse), std::move(corps), "application/x-www-form-urlencoded", abandon});
  // No reply at all: the transport's own error goes up unchanged, with no status to report.
  if (!reponse) return Echec(std::move(reponse.error()));
  auto lu = json::lire(reponse->corps);
  // An unreadable body is not an error yet. As null it lets the status be judged first, so a 502
  // with an HTML page gives "google 502 : inconnu" rather than "réponse illisible".
  const json::Json valeur = lu ? std::move(*lu) : json::Json(nullptr);
  if (reponse->statut < 200 || reponse->statut > 299) {
    std::string raison = "inconnu";
    if (valeur.is_object())
      if (auto it = valeur.find("error"); it != valeur.end() && it->is_string()) raison = it->get<std::string>();
    // The grant itself refused, or the client: the stored sign-in is worth nothing any more.
    auto cause = CauseSynchro::Service;
    // Tested before the other statuses because a dead grant usually comes as a 400: 400 with
    // invalid_grant gives SessionRefusee, while 400 with another reason stays Service.
    if (reponse->statut == 401 || raison == "invalid_grant")
      cause = CauseSynchro::SessionRefusee;
    else if (reponse->statut == 403 || reponse->statut == 429)
      cause = CauseSynchro::TropDeDemandes;
    return Echec(Erreur::synchro("google " + std::to_string(reponse->statut) + " : " + raison, cause));
  }
  auto acces = lire_reponse_jeton(valeur, horloge());
  if (!acces) return Echec(Erreur::synchro("réponse illisible", CauseSynchro::Service));
  return std::move(*acces);
}

Resultat<AccesGoogle> echanger_code(std::string_view adresse_jeton, std::string_view client_id,
                                    const std::optional<std::string>& client_secret, std::string_view code,
                                    std::string_view verificateur, std::string_view redirection,
                                    std::chrono::milliseconds delai, const Horloge& horloge, const Abandon* abandon) {
  return demander_jeton(adresse_jeton,
                        corps_formulaire(formulaire_echange(client_id, client_secret, code, verificateur, redirection)),
                        delai, horloge, abandon);
}

Resultat<void> renouveler_acces(ClientDrive& client) {
  auto acces = TRY(demander_jeton(
      client.adresses.jeton,
      corps_formulaire(formulaire_renouvellement(client.renouvellement, client.client_id, client.client_secret)),
      client.delai_jeton, client.horloge, client.abandon));
  // A reply may repeat the token already held; only a different one raises the flag. The flag is
  // never lowered here, so a later refresh without a new token does not hide an earlier change.
  if (acces.refresh_token && *acces.refresh_token != client.renouvellement) {
    client.renouvellement = *acces.refresh_token;
    client.renouvellement_change = true;
  }
  // Moved last, since the lines above still read acces. The whole value is replaced, so its
  // refresh_token may now be empty; client.renouvellement is the one that lasts.
  client.acces = std::move(acces);
  return {};
}

std::optional<IdentiteGoogle> lire_id_token(std::string_view jeton) {
  const auto point = jeton.find('.');
  if (point == std::string_view::npos) return std::nullopt;
  auto segment = jeton.substr(point + 1);
  // Cuts at the next dot, or keeps the rest when there is none: "aaa.bbb.ccc" and "aaa.bbb" both
  // give "bbb".
  segment = segment.substr(0, segment.find('.'));
  const auto octets = lire_base64url(segment);
  if (!octets) return std::nullopt;
  const auto valeur = json::lire(*octets);
  if (!valeur || !valeur->is_object()) return std::nullopt;
  const auto sub = valeur->find("sub");
  if (sub == valeur->end() || !sub->is_string()) return std::nullopt;
  IdentiteGoogle identite{sub->get<std::string>(), {}};
  // Unlike sub, an address that is missing or not a text does not refuse the token; it stays
  // empty.
  if (auto email = valeur->find("email"); email != valeur->end() && email->is_string())
    identite.email = email->get<std::string>();
  return identite;
}

}  // namespace zarn::google

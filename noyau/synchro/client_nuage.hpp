#pragma once
// The one client of the cloud service, the online side of the author's account: JSON requests,
// the account's bearer token, one renewal of the token pair when the service no longer accepts
// the access token, and every reply turned into a JSON value or an Erreur::Synchro:
// "pas connecté", "hors ligne : <why>", "serveur <status> : <the service's erreur, or inconnu>",
// or the JSON reader's refusal of a reply of the wrong shape. Blocking: calls run on the blocking
// pool. Tokens never go to the log or into an error.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "noyau/http_client.hpp"
#include "noyau/service_autorise.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

// The account's token pair (the cloud's; the music service has its own).
struct Jetons {
  std::string acces;           // sent as the bearer token
  std::string renouvellement;  // sent only to renew the pair
  bool operator==(const Jetons&) const = default;
};

// The reply of GET /compte.
struct Compte {
  std::string email;
  std::uint64_t octets = 0;  // storage used online
  std::int64_t credits = 0;
  bool operator==(const Compte&) const = default;
};

// A request to the service fails offline when no byte moves for 30 s (the connection included),
// and lasts at most 30 minutes in all: a page or a packet carrying the largest picture (about
// 72 MiB) needs over half a minute at 2 MB/s, and ten at 120 kB/s.
inline constexpr service::DelaisService DELAIS_NUAGE{std::chrono::seconds(30), std::chrono::minutes(30)};
// A reply read whole is bounded. A page of packets is read as it comes instead, at most this much
// of it per request (transport_nuage.hpp): large enough for one packet of the largest row the
// studio stores (a 40 MiB picture: base64 in the change, then again in the page, about 72 MiB);
// the push refuses a packet that this much of a page could not carry.
inline constexpr std::size_t REPONSE_NUAGE_MAX = 80u * 1024u * 1024u;

// Used by one operation at a time (a renewal replaces `jetons`).
struct ClientNuage {
  std::string adresse;            // without trailing '/'; paths are appended as they are
  std::optional<Jetons> jetons;   // none when not signed in
  http_client::ClientHttp agent;  // service::agent_service: no redirects, they would carry the token elsewhere
  // Once raised, the request in flight stops and fails as offline (the shutdown's deadline).
  const Abandon* abandon = nullptr;
  // When set, a pair the service refused is renewed through it instead of by this client alone:
  // copies of one account's client working at once then renew the pair once, and one that finds
  // it renewed by another takes the new pair. Given the refused pair, gives the pair to use.
  std::function<Resultat<Jetons>(const Jetons& refusee)> renouveler{};
};

// The address loses every trailing '/'. The limits are per request.
ClientNuage nouveau_client_nuage(std::string_view adresse, std::optional<Jetons> jetons,
                                 service::DelaisService delais = DELAIS_NUAGE);

// POST of the value without authorisation; the reply's JSON value.
Resultat<json::Json> envoyer_requete_nuage(ClientNuage& client, std::string_view chemin, const json::Json& valeur);

// POST /compte/renouveler with the client's renewal token: the new pair, put in the client. A
// failure keeps the old pair.
Resultat<Jetons> renouveler_jetons(ClientNuage& client);

// With the bearer token, the method as given, the body as JSON when there is one. A 401 on the
// first attempt renews the pair once (`renouveler` when set, else renouveler_jetons) and repeats
// the request; a failed renewal is the call's failure and keeps the old pair. Every status comes
// back as a reply. With `flux`, the bodies go through it as they arrive (service::FluxReponse).
Resultat<http_client::Reponse> requete_autorisee(ClientNuage& client, std::string_view methode, std::string_view chemin,
                                                 const std::optional<json::Json>& corps = std::nullopt,
                                                 const service::FluxReponse* flux = nullptr);

// The same for a POST whose JSON body is handed out as it is sent (a packet carrying a picture,
// never held whole in its text form).
Resultat<http_client::Reponse> requete_autorisee(ClientNuage& client, std::string_view chemin,
                                                 http_client::SourceCorps source);

// The reply's JSON value (null for an empty or non-JSON body), or "serveur <status> : <erreur>"
// outside 200-299: a refused session (401, or 403 whose erreur is "jeton refusé") as its cause.
Resultat<json::Json> lire_reponse_nuage(const http_client::Reponse& reponse);

Resultat<Jetons> lire_jetons(const json::Json& valeur);
Resultat<Compte> lire_compte(ClientNuage& client);

}  // namespace zarn::synchro

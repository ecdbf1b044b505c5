#pragma once
// The one way the program calls an outside service the author signed in to (the cloud account,
// Drive, the music service): addresses below a base, time-outs per request, a cap on the reply,
// never a redirect (the token would go along to whatever host it names), the method sent as it
// is, the caller's abandon, and the bearer token with one refresh and one repeat when the service
// no longer takes it. Failures are Erreur::Synchro with their cause. Blocking: calls run on the
// blocking pool.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "noyau/http_client.hpp"

namespace zarn::service {

// A base address as every request joins it: without any trailing '/'.
std::string base_service(std::string_view adresse);

// How long one request may last: the wait for its next bytes, either way (also the connection's
// own limit), and however steadily they move, the whole. A large body over a slow link takes as
// long as it needs within the second; a service gone silent fails on the first.
struct DelaisService {
  std::chrono::milliseconds inactivite{0};  // zero: `total` alone bounds the request
  std::chrono::milliseconds total{std::chrono::seconds(30)};
};

struct OptionsService {
  std::chrono::milliseconds delai{std::chrono::seconds(30)};  // per request, connection included
  // No byte moving for this long (nor a connection made within it) ends the request; zero: none.
  std::chrono::milliseconds delai_inactivite{0};
  std::size_t taille_max = 16u * 1024u * 1024u;
  // False: a refusal's body is never downloaded (callers that read the status alone).
  bool corps_des_refus = true;
};

// The HTTP agent of one service; it never follows a redirect.
http_client::ClientHttp agent_service(const OptionsService& options);

// A reply's body handed over piece by piece as it arrives, never collected (a body too large to
// hold): `entetes` is told each reply's status (a refused token's reply, then the repeat's) and
// exact length when given, before any of its bytes. Either returning false stops the transfer,
// and the call then fails as offline: the caller, which chose to stop, knows better.
struct FluxReponse {
  std::function<bool(long statut, std::optional<std::uint64_t> longueur)> entetes;
  std::function<bool(std::string_view morceau)> morceau;
};

struct RequeteService {
  std::string methode;  // sent as it is: GET, POST, PUT, PATCH, DELETE...
  std::string adresse;  // the base followed by the path and query
  std::string corps;    // none when empty: no type, a length of 0
  std::string type;     // the body's content-type
  // Raised while the call is in flight: the transfer stops and the call fails as offline.
  const Abandon* abandon = nullptr;
  // The body read as it comes instead of collected (the reply's `corps` then stays empty).
  const FluxReponse* flux = nullptr;
  // Sent instead of `corps` when set, as it goes (a body too large to hold whole).
  http_client::SourceCorps source{};
};

// Where the bearer token comes from: the one to send now (refreshed first when the holder knows it
// is stale), and a new one once the service refused the one sent.
struct SourceJeton {
  std::function<Resultat<std::string>()> actuel;
  std::function<Resultat<std::string>()> renouveler;
};

// Without a token. Every status comes back as a reply. The request is taken: its body is sent
// where it lies.
Resultat<http_client::Reponse> envoyer(const http_client::ClientHttp& agent, RequeteService requete);

// With "authorization: Bearer <token>". A 401 on the first attempt asks the source for a new
// token and sends the same request once more; a second 401 comes back as a reply. A failure of
// the source is the call's failure.
Resultat<http_client::Reponse> envoyer_autorise(const http_client::ClientHttp& agent, RequeteService requete,
                                                const SourceJeton& jeton);

// The failure every call through `agent` with `abandon` now meets before sending anything, once
// either stop is raised (the caller's abandon, the agent's closing); nothing while calls may go.
// Work that only prepares such a call asks first: what it would build could not leave.
std::optional<Erreur> arret_service(const http_client::ClientHttp& agent, const Abandon* abandon);

// A call that got no usable reply: "hors ligne : <why>", cause HorsLigne (unreached, silent for
// the inactivity limit, abandoned); a reply past the cap did come, so its cause is the service's
// (Service); a transfer still moving when the whole-request bound ran out reached the service over
// a link too slow for it: "lien trop lent : <why>", cause LienTropLent.
Erreur erreur_transport(const http_client::EchecHttp& echec);

}  // namespace zarn::service

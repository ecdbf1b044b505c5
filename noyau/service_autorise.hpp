#pragma once
// The one way the program calls an outside service the author signed in to (the cloud account,
// Drive, the music service): addresses below a base, a time-out per request, a cap on the reply,
// never a redirect (the token would go along to whatever host it names), the method sent as it
// is, the caller's abandon, and the bearer token with one refresh and one repeat when the service
// no longer takes it. Failures are Erreur::Synchro with their cause. Blocking: calls run on the
// blocking pool.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "noyau/http_client.hpp"

namespace zarn::service {

// A base address as every request joins it: without any trailing '/'.
std::string base_service(std::string_view adresse);

struct OptionsService {
  std::chrono::milliseconds delai{std::chrono::seconds(30)};  // per request, connection included
  std::size_t taille_max = 16u * 1024u * 1024u;
  // False: a refusal's body is never downloaded (callers that read the status alone).
  bool corps_des_refus = true;
};

// The HTTP agent of one service; it never follows a redirect.
http_client::ClientHttp agent_service(const OptionsService& options);

struct RequeteService {
  std::string methode;  // sent as it is: GET, POST, PUT, PATCH, DELETE...
  std::string adresse;  // the base followed by the path and query
  std::string corps;    // none when empty: no type, a length of 0
  std::string type;     // the body's content-type
  // Raised while the call is in flight: the transfer stops and the call fails as offline.
  const Abandon* abandon = nullptr;
};

// Where the bearer token comes from: the one to send now (refreshed first when the holder knows it
// is stale), and a new one once the service refused the one sent.
struct SourceJeton {
  std::function<Resultat<std::string>()> actuel;
  std::function<Resultat<std::string>()> renouveler;
};

// Without a token. Every status comes back as a reply.
Resultat<http_client::Reponse> envoyer(const http_client::ClientHttp& agent, const RequeteService& requete);

// With "authorization: Bearer <token>". A 401 on the first attempt asks the source for a new
// token and sends the same request once more; a second 401 comes back as a reply. A failure of
// the source is the call's failure.
Resultat<http_client::Reponse> envoyer_autorise(const http_client::ClientHttp& agent, const RequeteService& requete,
                                                const SourceJeton& jeton);

// A call that got no usable reply: "hors ligne : <why>", cause HorsLigne (unreached, timed out,
// abandoned); a reply past the cap did come, so its cause is the service's (Service).
Erreur erreur_transport(const http_client::EchecHttp& echec);

}  // namespace zarn::service

#pragma once
// The Google Drive client of one unit of Drive work (a sync run, a listing of the project copies,
// a restore, an erase, a key check): Google's addresses, the OAuth client, the current access
// token and the refresh token, and the HTTP agent. Owned by that work and passed by mutable
// reference to every Drive call (a refresh changes it); never shared, so it has no lock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/abandon.hpp"
#include "noyau/http_client.hpp"
#include "noyau/service_autorise.hpp"

namespace zarn::google {

// Milliseconds since 1970 UTC; the system clock unless a test gives its own.
using Horloge = std::function<std::int64_t()>;
std::int64_t horloge_systeme_ms();

// The five Google addresses. Each base can be put elsewhere (tests, a proxy) through
// adresses_google; the built-in ones are Google's.
struct AdressesGoogle {
  std::string autorisation;  // the browser's sign-in page
  std::string jeton;         // token exchange and refresh
  std::string revocation;
  std::string drive;  // Drive file API, without trailing '/'
  std::string envoi;  // Drive upload API, without trailing '/'
};

// From three bases (without trailing '/'): the accounts host, the token host and the API host;
// a base not given is Google's own.
AdressesGoogle adresses_google(const std::optional<std::string>& comptes = std::nullopt,
                               const std::optional<std::string>& jeton = std::nullopt,
                               const std::optional<std::string>& api = std::nullopt);

// The result of every token request.
struct AccesGoogle {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expire_ms = 0;  // when the access token runs out, ms since 1970 UTC
  bool operator==(const AccesGoogle&) const = default;
};

// Every token request gets 30 s, whatever the Drive agent's time-out (a refresh during the
// shutdown run included).
inline constexpr std::chrono::milliseconds DELAI_JETON{30'000};
// Downloads stop there: one oversized file must not fill memory.
inline constexpr std::size_t TELECHARGEMENT_MAX = 32u * 1024u * 1024u;

struct ClientDrive {
  AdressesGoogle adresses;
  std::string client_id;
  std::optional<std::string> client_secret;
  AccesGoogle acces;           // empty at first: the first Drive request refreshes
  std::string renouvellement;  // the refresh token (the vault's google-renouvellement)
  http_client::ClientHttp agent;
  // Set when a refresh brought another refresh token: the owner writes it back to the vault.
  bool renouvellement_change = false;
  Horloge horloge = horloge_systeme_ms;
  std::chrono::milliseconds delai_jeton = DELAI_JETON;
  // Raised by the owner's deadline (the shutdown's): the request in flight stops, token refreshes
  // included, and every later one fails at once.
  const Abandon* abandon = nullptr;
};

// The agent follows no redirects (the bearer token would go along), hands back every status and
// reads at most TELECHARGEMENT_MAX bytes; `delais` are per request (a sync run's requests fail
// offline after 30 s without a byte moving and last at most 30 minutes; 8 s in all at shutdown).
ClientDrive nouveau_client_drive(AdressesGoogle adresses, std::string client_id,
                                 std::optional<std::string> client_secret, std::string renouvellement,
                                 service::DelaisService delais);

}  // namespace zarn::google

#pragma once
// The one outgoing HTTP client of the program (libcurl, blocking). Every call runs on the
// calling thread, which is a blocking-pool thread. The system CA bundle and the standard
// proxy variables apply, but loopback addresses never go through a proxy. Header values
// holding control characters are refused before anything is sent, so a key read from the
// environment or a vault can never split a header.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/abandon.hpp"

namespace zarn::http_client {

using Entetes = std::vector<std::pair<std::string, std::string>>;

// A request body handed out piece by piece rather than held whole (a packet carrying a picture, in
// base64): `taille` bytes, any n of them from any offset (a request sent again reads them again).
struct SourceCorps {
  std::uint64_t taille = 0;
  std::function<void(std::uint64_t decalage, char* tampon, std::size_t n)> lire = nullptr;
};

struct Requete {
  std::string methode = "GET";
  std::string adresse;
  Entetes entetes;
  std::string corps;
  // When raised during the call, the transfer stops and the call fails as abandoned.
  const Abandon* abandon = nullptr;
  // Streaming, for bodies too large to hold: when `morceau` is set the body is handed over piece
  // by piece and never collected (`taille_max` then does not apply). `entetes_recus` is told
  // the final status and the exact length when the reply gives one, before any body byte.
  // Either returning false stops the transfer; the call then fails as `Arretee`.
  std::function<bool(long statut, std::optional<std::uint64_t> longueur)> entetes_recus = nullptr;
  std::function<bool(std::string_view morceau)> morceau = nullptr;
  // Sent instead of `corps` when set.
  SourceCorps source{};
};

struct Reponse {
  long statut = 0;
  Entetes entetes;  // names lower-cased, in arrival order (last response of a redirect chain)
  std::string corps;
  const std::string* entete(std::string_view nom) const;
};

struct OptionsClient {
  // Whole request, connection included. Zero means none.
  std::chrono::milliseconds delai{std::chrono::seconds(120)};
  // The connection alone (name resolution included). Zero: libcurl's own limit.
  std::chrono::milliseconds delai_connexion{0};
  // Bodies above this size fail the call rather than fill memory.
  std::size_t taille_max = 16u * 1024u * 1024u;
  // Requests carrying secrets turn this off: a redirect would hand custom headers to
  // whatever host the reply names.
  bool suivre_redirections = true;
  // Refusals (status outside 200-299) come back with an empty body, which is never read:
  // callers that map a refusal by its status alone need not download an error page.
  bool corps_des_refus = true;
  // The longest time without a byte moving either way (the request going out, the reply coming
  // back, or the wait between them), checked about once a second. Zero means none.
  std::chrono::milliseconds delai_inactivite{0};
  // The program's closing: once raised (at its deadline), every call of this client stops and
  // fails as abandoned, whatever its own time-outs.
  std::shared_ptr<const Abandon> arret;
};

// Why a call failed; the text is the client library's own wording (never holds headers).
struct EchecHttp {
  enum class Genre { Requete, Transport, TropLong, Abandonnee, Arretee };
  Genre genre;
  std::string texte;
  // The service could not be reached or answered too late: no name, no connection, or a
  // time-out while sending or reading.
  bool injoignable = false;
  // The reply's head had arrived when the call failed (a body cut short, not an absent reply).
  bool reponse_commencee = false;
  // The whole-request bound (`delai`) ran out under a shorter `delai_inactivite`: bytes were moving
  // all along, so the service was reached (a stalled transfer fails on the inactivity limit).
  bool duree_depassee = false;
};

// The failure of a call stopped by its abandon or by its client's closing.
EchecHttp echec_abandonne();

class ClientHttp {
 public:
  explicit ClientHttp(OptionsClient options = {});
  const OptionsClient& options() const { return options_; }
  tl::expected<Reponse, EchecHttp> envoyer(const Requete& requete) const;

 private:
  OptionsClient options_;
};

// True when a header name or value is safe to send: no control character other than tab.
bool entete_valide(std::string_view texte);
// The no-proxy list handed to libcurl: the environment's own list plus every loopback name.
std::string liste_sans_proxy();

}  // namespace zarn::http_client

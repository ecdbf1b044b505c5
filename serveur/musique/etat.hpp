#pragma once
// The music service account: the shared state the start builds once, the pending sign-in and
// the status reply. The tokens themselves live only in the vault entry "musique_spotify" and are
// read again by every operation that needs them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/http_client.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::musique {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::string_view BASE_COMPTES = "https://accounts.spotify.com";
inline constexpr std::string_view ORIGINE_API = "https://api.spotify.com";
// Every Web API path goes below this version prefix.
inline constexpr std::string_view VERSION_API = "/v1";
inline constexpr std::string_view FICHIER_IDENTIFIANT = "spotify-client-id.txt";
inline constexpr std::string_view ENTREE_JETONS = "musique_spotify";
inline constexpr std::chrono::seconds DELAI_SPOTIFY{20};
inline constexpr std::chrono::seconds DUREE_ATTENTE{600};
inline constexpr std::string_view CIBLE_MUSIQUE = "zarn_serveur::musique";

// Guarded by EtatSpotify::verrou_attente.
struct AttenteSpotify {
  std::optional<std::string> verificateur{};
  std::optional<std::string> etat_attendu{};
  std::optional<std::string> lien{};
  std::optional<std::chrono::steady_clock::time_point> debut{};
  std::optional<std::string> erreur{};
};

inline constexpr std::chrono::seconds PAUSE_RENOUVELLEMENT_MIN{30};
inline constexpr std::chrono::seconds PAUSE_RENOUVELLEMENT_MAX{600};

struct PauseRenouvellement {
  std::chrono::steady_clock::time_point reprise;
  std::chrono::seconds duree{0};  // doubles at each failure in a row, up to the maximum
  std::string_view code;
};

struct EtatSpotify {
  // Both refused when either variable was: the service is off, its tokens sent nowhere.
  config::AdresseService base_comptes{std::string(BASE_COMPTES)};
  config::AdresseService base_api = std::string(ORIGINE_API) + std::string(VERSION_API);
  // Absent when the client id comes from ZARN_SPOTIFY_CLIENT_ID and cannot be changed.
  std::optional<std::filesystem::path> fichier_identifiant;
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
  std::shared_ptr<const http_client::ClientHttp> client_http;
  std::uint16_t port = 0;
  // Monotonic time of the pending sign-in, and Unix seconds of the token expiry (tests move both).
  std::function<std::chrono::steady_clock::time_point()> horloge = [] { return std::chrono::steady_clock::now(); };
  std::function<std::uint64_t()> secondes_unix;

  mutable std::mutex verrou_identifiant;
  mutable std::string identifiant_client;
  mutable std::mutex verrou_attente;
  mutable AttenteSpotify attente;
  // Held across a token refresh only, so that two calls finding the tokens stale refresh once:
  // a second refresh with a rotated refresh token would be refused and sign the author out.
  mutable std::mutex verrou_renouvellement;
  // After a failed refresh, calls answer its code without asking again until `reprise`, so a
  // player polling every few seconds does not send a token request each time. Guarded by
  // verrou_renouvellement; a sign-in or a sign-out lifts it.
  mutable std::optional<PauseRenouvellement> pause_renouvellement;
};

using EtatSpotifyPartage = std::shared_ptr<EtatSpotify>;

// The client for every exchange with the service: whole-request time-out, no redirect (requests
// carry tokens), refusals' bodies never downloaded; every call stops once `arret` is raised (the
// program's closing deadline).
std::shared_ptr<const http_client::ClientHttp> client_spotify(std::chrono::milliseconds delai = DELAI_SPOTIFY,
                                                              AbandonPartage arret = nullptr);

// The state as the start builds it: client id from ZARN_SPOTIFY_CLIENT_ID, else from the file of
// the data directory; service addresses from ZARN_SPOTIFY_COMPTES_ADRESSE and
// ZARN_SPOTIFY_API_ADRESSE when set (both name the service's origin, as every other service
// address does; the version prefix is added to the Web API's), the service off when one is refused.
EtatSpotifyPartage creer_etat_spotify(const std::filesystem::path& donnees, CoffrePartage coffre,
                                      OuvreurPartage ouvreur, std::uint16_t port,
                                      std::chrono::milliseconds delai = DELAI_SPOTIFY, AbandonPartage arret = nullptr);

// Current Unix time in whole seconds (0 before 1970), from the state's clock when set.
std::uint64_t maintenant_unix(const EtatSpotify& etat);

std::string lire_identifiant_client(const EtatSpotify& etat);
// Clears the pending sign-in; `erreur` stays.
void annuler_attente(const EtatSpotify& etat);
// Sets (or clears) the last sign-in error.
void noter_erreur_spotify(const EtatSpotify& etat, std::optional<std::string_view> code);

// "http://127.0.0.1:<port>/api/musique/spotify/retour"
std::string adresse_retour(const EtatSpotify& etat);

struct StatutSpotify {
  bool disponible = false;
  bool connecte = false;
  bool connexion_en_attente = false;
  std::optional<std::string> lien_connexion;
  std::optional<std::string> erreur;
  std::string adresse_retour;
  bool identifiant_fixe = false;
  std::optional<std::string> adresse_refusee;  // the refused variables: the service is off
};

void champs_json(EcrivainJson& e, const StatutSpotify& s);

// Expires a pending sign-in older than 600 s as it reads.
StatutSpotify statut_spotify(const EtatSpotify& etat);

// Lets the next call refresh again at once (new tokens, or none at all).
void lever_pause_renouvellement(const EtatSpotify& etat);

// Erases the tokens, cancels a pending sign-in and clears the error.
StatutSpotify deconnecter_spotify(const EtatSpotify& etat);

}  // namespace zarn::musique

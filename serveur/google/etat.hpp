#pragma once
// The Google side's one shared state: Google's addresses and the OAuth client, google.json, the
// vault and the link opener, the changing record behind one mutex (never held during a Drive or
// token call), the loop's wake-up and the running flag. Also the status body every Google route
// answers, the guard that lends a Drive client to one piece of work, and the map from any failure
// of that work to the short code the interface translates.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "noyau/reveil.hpp"
#include "noyau/service_autorise.hpp"
#include "noyau/synchro/google/client_drive.hpp"
#include "noyau/synchro/images_refusees.hpp"
#include "noyau/synchro/reception.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::google {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::string_view FICHIER_GOOGLE = "google.json";
inline constexpr std::string_view FICHIER_CLIENT_GOOGLE = "google-client.json";
// Vault entries: the refresh token (its presence is being signed in) and the account key's phrase.
inline constexpr std::string_view ENTREE_RENOUVELLEMENT_GOOGLE = "google-renouvellement";
inline constexpr std::string_view ENTREE_CLE_GOOGLE = "google-cle";
inline constexpr std::string_view GENRE_APPAREIL = "PC";
// The short code of every Google operation while an address variable of Google is refused.
inline constexpr std::string_view ADRESSE_REFUSEE_GOOGLE = "adresse_refusee";

// The guard's limits, per request: the longest wait for the next bytes (offline past it), then the
// whole request, long enough for a large packet or copy over a slow link.
inline constexpr service::DelaisService DELAI_RESTAURATION{std::chrono::seconds(120), std::chrono::minutes(30)};
// Listing copies, erasing, sync runs.
inline constexpr service::DelaisService DELAI_DRIVE{std::chrono::seconds(30), std::chrono::minutes(30)};
// The last run at shutdown, whose deadline stops it anyway.
inline constexpr service::DelaisService DELAI_DRIVE_ARRET{std::chrono::seconds(8), std::chrono::seconds(8)};

struct AppareilVu {
  std::string genre;
  std::int64_t vu_ms = 0;
  bool celui_ci = false;
  bool operator==(const AppareilVu&) const = default;
};
// {"genre","vu_ms","celui_ci"}
void champs_json(EcrivainJson& e, const AppareilVu& a);

// The sign-in started and not returned yet.
struct ConnexionEnAttente {
  std::string verificateur;  // PKCE verifier
  std::string defi;          // its S256 challenge
  std::string etat;          // the OAuth state value the return must bring back
};

// Everything that changes after start; behind EtatGoogle::verrou.
struct DonneesGoogle {
  std::optional<std::int64_t> derniere_synchro;  // ms since 1970, last successful run
  std::optional<std::string> email;
  std::optional<std::string> sub;
  bool accueil_vu = false;
  bool rappel_vu = false;
  std::optional<std::uint64_t> espace_octets;  // bytes used in the Drive application folder
  std::vector<AppareilVu> appareils;
  std::optional<ConnexionEnAttente> connexion;
  std::optional<std::string> lien_connexion;
  std::optional<std::string> erreur;  // short code of the last failure
  std::uint64_t conflits = 0;         // met by runs, not yet acknowledged
  bool en_attente = false;            // local changes wait to be sent
};

struct EtatGoogle {
  // Refused (a ZARN_GOOGLE_*_ADRESSE), Google stays off: nothing goes to its public hosts.
  tl::expected<AdressesGoogle, config::AdresseRefusee> adresses;
  std::optional<std::filesystem::path> chemin;  // google.json; absent: nothing is saved
  std::uint16_t port = 0;                       // the local server's, for the sign-in's return
  std::optional<std::string> client_id;         // absent: Google is not configured
  std::optional<std::string> client_secret;
  std::string genre{GENRE_APPAREIL};
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
  // Changes applied per lot of a receive (ZARN_SYNCHRO_LOT; tests make it small).
  std::size_t lot_reception = synchro::LOT_CHANGEMENTS;

  // Short reads and updates only; never held across a Drive or token call.
  std::mutex verrou;
  DonneesGoogle donnees;

  Reveil reveil;
  // Set while a sync run goes; claimed by exchange, outside the mutex.
  std::atomic<bool> en_cours{false};
  // This device left the Drive (a sign-out, another account, a refused grant) and the database could
  // not forget its position and mark yet (another program held it): done before any run.
  std::atomic<bool> drive_a_oublier{false};
  // Raised at the shutdown deadline: Drive work still going stops.
  Abandon arret;
};

using EtatGooglePartage = std::shared_ptr<EtatGoogle>;

// An outcome or the short code of its failure ("pas_connecte", "hors_ligne", ...).
template <class T>
using ResultatGoogle = tl::expected<T, std::string>;

// What the state is built from; the start takes it from the environment and the data directory.
struct ParametresGoogle {
  tl::expected<AdressesGoogle, config::AdresseRefusee> adresses = adresses_google();
  std::optional<std::filesystem::path> chemin;  // google.json
  std::uint16_t port = 0;
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
};

// Reads google.json into the record (missing, unreadable, malformed, a key given twice or text
// after the object: all five values empty); everything else starts empty.
EtatGooglePartage creer_etat_google(ParametresGoogle parametres);

// The start's state: the addresses from ZARN_GOOGLE_*_ADRESSE (one refused, Google stays off),
// the client from ZARN_GOOGLE_CLIENT_ID/_SECRET, else google-client.json of the data directory
// (none built in), google.json of the data directory.
EtatGooglePartage etat_google_du_demarrage(const std::filesystem::path& donnees, CoffrePartage coffre,
                                           OuvreurPartage ouvreur, std::uint16_t port);

// The vault holds google-renouvellement (read afresh; a failed read counts as signed out).
bool google_connecte(const EtatGoogle& etat);

// The caller holds the state lock. Writes google.json (2-space indent, five keys in order); does
// nothing without a path. False when the write failed (logged), for the caller to say so
// ("interne") and keep what the file still holds.
bool enregistrer_google_json(const EtatGoogle& etat, const DonneesGoogle& donnees);

// Sets (or clears) `erreur` under the lock.
void noter_erreur_google(EtatGoogle& etat, std::optional<std::string_view> code);

// Gives the background loop its one pending wake-up, only when signed in.
void reveiller_google(EtatGoogle& etat);

// The guard before any Drive work: "adresse_refusee" with Google's addresses refused,
// "google_non_configure" without a client, "pas_connecte" without the refresh token; else a
// client with no access token yet, `delais` per request, stopped by the shutdown's deadline
// (`arret`).
ResultatGoogle<ClientDrive> client_drive(const EtatGoogle& etat, service::DelaisService delais);

// A failure of the Google work as a short code, from its cause. A grant the token endpoint
// refused (cause SessionRefusee) erases the refresh token, so the account shows signed out from
// then on.
std::string code_erreur_google(EtatGoogle& etat, const Erreur& erreur);

struct StatutGoogle {
  bool configure = false;
  bool connecte = false;
  std::optional<std::string> email;
  bool connexion_en_attente = false;
  std::optional<std::string> lien_connexion;
  std::string statut;
  std::optional<std::int64_t> derniere_synchro;
  std::uint64_t conflits = 0;
  std::vector<AppareilVu> appareils;
  std::optional<std::uint64_t> espace_octets;
  std::optional<std::string> erreur;
  bool accueil = false;
  bool rappel = false;
  // Pictures kept on this device, which the author has to replace for them to sync.
  std::vector<synchro::ImageARemplacer> images_a_remplacer;
  std::optional<std::string> adresse_refusee;  // the refused variables: Google is off
};

// The fifteen keys in order.
void champs_json(EcrivainJson& e, const StatutGoogle& s);

// The snapshot: the vault, then the running flag, then the record under the lock. Everything but
// `images_a_remplacer`, which the database holds (lire_images_a_remplacer).
StatutGoogle statut_google(EtatGoogle& etat);

}  // namespace zarn::google

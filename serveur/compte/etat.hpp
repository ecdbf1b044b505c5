#pragma once
// The cloud account: the one shared state (its record behind the state lock, the account's cloud
// client behind the client lock, copied out for each request), compte.json, the vault entries of
// the token pair and the key, the short error codes and the status body of every account route.
// No lock here is ever held across the network; the state lock, which the health probe's callers
// may take, is never held across the vault or the disk either.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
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
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/images_refusees.hpp"
#include "noyau/synchro/reception.hpp"
#include "serveur/communs/echange_retour.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::compte {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::string_view FICHIER_COMPTE = "compte.json";
inline constexpr std::string_view ENTREE_ACCES = "acces";
inline constexpr std::string_view ENTREE_RENOUVELLEMENT = "renouvellement";
inline constexpr std::string_view ENTREE_CLE = "cle";
inline constexpr const char* VARIABLE_NUAGE = "ZARN_NUAGE_ADRESSE";

// The record behind the state lock.
struct DonneesCompte {
  std::optional<std::int64_t> derniere_synchro;  // ms since 1970, end of the last successful sync
  std::string adresse;                           // without trailing '/'; empty: no service chosen
  std::optional<std::string> email;
  std::optional<std::int64_t> credits;
  std::optional<std::string> verificateur;  // the pending sign-in
  std::optional<std::string> lien;
  std::optional<synchro::Jetons> jetons;  // the pair last known to be in the vault
  std::optional<std::string> erreur;      // the last error code
};

// The loop's waits and the requests' limits; tests shorten them.
struct TempsCompte {
  std::chrono::milliseconds premiere_attente{std::chrono::seconds(20)};
  std::chrono::milliseconds periode{std::chrono::seconds(120)};
  service::DelaisService delais_requetes{synchro::DELAIS_NUAGE};
};

struct EtatCompte {
  std::optional<std::filesystem::path> chemin;  // compte.json; absent: never written
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
  std::uint16_t port = 0;
  bool agent_local = false;  // a model provider came from the environment
  // ZARN_NUAGE_ADRESSE was read and refused: the status says so while no address is set.
  bool variable_refusee = false;
  TempsCompte temps;
  // Changes applied per lot of a receive (ZARN_SYNCHRO_LOT; tests make it small).
  std::size_t lot_reception = synchro::LOT_CHANGEMENTS;

  // Held across a renewal of the pair, so that requests going at once renew it once.
  std::mutex verrou_renouvellement;
  // Held while the token pair is written to or erased from the vault, and while whether it is
  // there is read back, so that two pairs never mix and a late write never undoes a sign-out.
  std::mutex verrou_coffre;
  // The client lock: the account's client (its address and the pair in use), copied out for each
  // request and given the pair a renewal brings; held for those copies only.
  std::mutex verrou_client;
  std::optional<synchro::ClientNuage> client;
  std::uint64_t oublis = 0;  // the pair forgotten so many times (under the client lock)
  // The state lock: short copies and updates only, also under the client lock, never the reverse.
  std::mutex verrou;
  DonneesCompte infos;
  // The sign-in's return exchanging its ticket, under `verrou`.
  EchangeRetour echange_retour;
  // Held while compte.json is written: the last writer writes the latest record.
  std::mutex verrou_fichier;

  // Signed in as last known (compte_connecte): read without a lock or the vault.
  std::atomic<bool> connecte{false};
  std::atomic<bool> en_cours{false};
  // The service ended the sign-in (a refused session, wherever it was seen): this device is to
  // leave the service's store as an author's sign-out does, so that the journal stops waiting for
  // it. Taken by the first caller that holds the database (a run, the loop, erasing online).
  std::atomic<bool> service_refuse{false};
  // Raised at the shutdown deadline: every exchange through a lent client stops.
  Abandon arret;

  // The loop's wake-up: one pending permit at most.
  Reveil reveil;
};

using EtatComptePartage = std::shared_ptr<EtatCompte>;

// An outcome or the short code of its failure.
template <class T>
using ResultatCompte = tl::expected<T, std::string>;

// The state as the start builds it: compte.json of the data directory (missing or malformed counts
// as empty); ZARN_NUAGE_ADRESSE only when the file holds no address; ZARN_COMPTE_BOUCLE_S
// ("<first wait>,<period>" in seconds) for runs that must not meet the loop (tests);
// ZARN_SYNCHRO_LOT for the receive's lot size.
EtatComptePartage creer_etat_compte(const std::filesystem::path& donnees, CoffrePartage coffre, OuvreurPartage ouvreur,
                                    std::uint16_t port, bool agent_local);

// Signed in (an address and the vault entry "renouvellement") as last known, without a lock or the
// vault: the health probe asks it on the network thread.
bool compte_connecte(const EtatCompte& etat);

// The same, asking the vault again (the author may have emptied it meanwhile); what compte_connecte
// answers afterwards.
bool relire_connexion(EtatCompte& etat);

// A copy of the account's client for one request, made with no lock held during the request: the
// slot's, else one built from the address and the vault's pair (kept in the slot); or the code
// "adresse_absente" / "pas_connecte". A pair the service refuses is renewed through the account
// (renouveler_compte), so that copies working at once renew it once.
ResultatCompte<synchro::ClientNuage> client_compte(EtatCompte& etat);

// The account's renewal of a refused pair: the pair another request already renewed it to, else a
// new one from the service, kept in the slot and the vault. A sign-out meanwhile gives "pas connecté".
Resultat<synchro::Jetons> renouveler_compte(EtatCompte& etat, const synchro::Jetons& refusee);

// Stores the pair in the vault while it is the account's (the slot holds it) and differs from the
// pair last stored ("coffre" when the vault refuses, so that the next call tries again). False
// only then.
bool ranger_jetons(EtatCompte& etat, const synchro::Jetons& paire);

// Vault entries, the account's client, the pair and the credits all go.
void oublier_jetons(EtatCompte& etat);

// A failure of the cloud client or the sync engine as a code, from its cause; a session the
// service refused (cause SessionRefusee) forgets the pair.
std::string code_erreur_compte(EtatCompte& etat, const Erreur& erreur);

// Sets (or clears) `erreur`.
void noter_erreur(EtatCompte& etat, std::optional<std::string_view> code);

// Writes the three keys of compte.json from the record with `changer` applied, and applies that
// change to the state only once the file holds it: a value the file cannot keep is never taken, and
// a restart shows what the status showed. The caller holds no lock of the state (the record is
// copied under it; a slow disk holds none of its readers up); two writes keep their order under
// the file's own lock. False when the write failed (logged), the state then unchanged.
bool enregistrer_compte(EtatCompte& etat, const std::function<void(DonneesCompte&)>& changer = {});
// The same write, the change not taken: for a value that may only be taken after other steps.
bool ecrire_compte(EtatCompte& etat, const std::function<void(DonneesCompte&)>& changer);

// Gives the loop its one pending wake-up.
void reveiller(EtatCompte& etat);

struct StatutCompte {
  std::string adresse;
  bool connecte = false;
  std::optional<std::string> email;
  bool cle_presente = false;
  bool connexion_en_attente = false;
  std::optional<std::string> lien_connexion;
  std::optional<std::int64_t> derniere_synchro;
  bool en_cours = false;
  std::optional<std::string> erreur;
  std::optional<std::int64_t> credits;
  bool agent_en_ligne = false;
  // Pictures kept on this device, which the author has to replace for them to sync.
  std::vector<synchro::ImageARemplacer> images_a_remplacer;
  std::optional<std::string> adresse_refusee;  // the refused variable, while no address is set
};

void champs_json(EcrivainJson& e, const StatutCompte& s);

// Everything but `images_a_remplacer`, which the database holds (lire_images_a_remplacer).
StatutCompte statut_compte(EtatCompte& etat);

}  // namespace zarn::compte

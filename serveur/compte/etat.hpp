#pragma once
// The cloud account: the one shared state (its record behind the state lock, the lent cloud client
// behind the client lock, always taken in that order), compte.json, the vault entries of the
// token pair and the key, the short error codes and the status body of every account route.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/abandon.hpp"
#include "noyau/erreur.hpp"
#include "noyau/reveil.hpp"
#include "noyau/synchro/client_nuage.hpp"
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

// The loop's waits and the requests' time-out; tests shorten them.
struct TempsCompte {
  std::chrono::milliseconds premiere_attente{std::chrono::seconds(20)};
  std::chrono::milliseconds periode{std::chrono::seconds(120)};
  std::chrono::milliseconds delai_requetes{synchro::DELAI_NUAGE};
};

struct EtatCompte {
  std::optional<std::filesystem::path> chemin;  // compte.json; absent: never written
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
  std::uint16_t port = 0;
  bool agent_local = false;  // a model provider came from the environment
  TempsCompte temps;

  // The client lock: held for the whole of a request made with the lent client.
  std::mutex verrou_client;
  std::optional<synchro::ClientNuage> client;
  // The state lock: short copies and updates only, also under the client lock, never the reverse.
  std::mutex verrou;
  DonneesCompte infos;
  // Held while the token pair is written to the vault, so that two pairs never mix.
  std::mutex verrou_coffre;

  std::atomic<bool> en_cours{false};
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
// ("<first wait>,<period>" in seconds) for runs that must not meet the loop (tests).
EtatComptePartage creer_etat_compte(const std::filesystem::path& donnees, CoffrePartage coffre, OuvreurPartage ouvreur,
                                    std::uint16_t port, bool agent_local);

// An address and the vault entry "renouvellement"; the vault is read on every call.
bool compte_connecte(EtatCompte& etat);

// The caller holds the client lock. The client of the slot, else one built from the address and
// the vault's pair; or the code "adresse_absente" / "pas_connecte".
ResultatCompte<synchro::ClientNuage*> client_compte(EtatCompte& etat);

// Stores the client's pair in the vault when it differs from the pair last stored ("coffre" when
// the vault refuses, so that the next call tries again). False only then.
bool ranger_jetons(EtatCompte& etat, const synchro::ClientNuage& client);

// Vault entries, the lent client, the pair and the credits all go. `client_verrouille`: the caller
// already holds the client lock.
void oublier_jetons(EtatCompte& etat, bool client_verrouille = false);

// A failure of the cloud client or the sync engine as a code, from its cause; a session the
// service refused (cause SessionRefusee) forgets the pair.
std::string code_erreur_compte(EtatCompte& etat, const Erreur& erreur, bool client_verrouille = false);

// Sets (or clears) `erreur`.
void noter_erreur(EtatCompte& etat, std::optional<std::string_view> code);

// The caller holds the state lock. Writes the three keys of compte.json; false when that failed
// (logged), for the caller to say so ("interne") and keep what the file still holds.
bool enregistrer_compte(const EtatCompte& etat);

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
};

void champs_json(EcrivainJson& e, const StatutCompte& s);

StatutCompte statut_compte(EtatCompte& etat);

}  // namespace zarn::compte

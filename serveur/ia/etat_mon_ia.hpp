#pragma once
// The author's own account at the model marketplace: its shared state, the settings file
// ia.json, the provider built from it, and the status and unlinking routes. The key itself
// lives only in the vault entry "ia_openrouter".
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

#include "noyau/http_client.hpp"
#include "serveur/communs/echange_retour.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/ia/discussion.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

inline constexpr std::string_view BASE_OPENROUTER = "https://openrouter.ai";
inline constexpr std::string_view ENTREE_MON_IA = "ia_openrouter";
inline constexpr std::string_view MODELE_LIBRE = "openrouter/free";
inline constexpr std::chrono::seconds DELAI_MON_IA{30};
inline constexpr std::chrono::seconds DUREE_TENTATIVE{600};

using Horloge = std::function<std::chrono::steady_clock::time_point()>;

// Guarded by EtatMonIa::verrou.
struct ChampsMonIa {
  std::vector<std::string> modeles_secours;  // at most 3
  std::optional<std::string> verificateur;
  std::optional<std::string> etat_attendu;
  std::optional<std::string> lien;
  std::optional<std::string> modele;
  std::optional<std::string> modele_image;
  std::optional<std::chrono::steady_clock::time_point> debut;
  std::optional<std::string> erreur;
};

struct EtatMonIa {
  // The marketplace's; refused (ZARN_OPENROUTER_ADRESSE), the account reaches nothing at all.
  config::AdresseService base{std::string(BASE_OPENROUTER)};
  std::optional<std::filesystem::path> fichier;
  CoffrePartage coffre;
  OuvreurPartage ouvreur;
  std::shared_ptr<const http_client::ClientHttp> client;
  std::uint16_t port = 0;
  Horloge horloge = [] { return std::chrono::steady_clock::now(); };
  mutable std::mutex verrou;
  mutable ChampsMonIa champs;
  // The sign-in's return exchanging its code, under `verrou`.
  mutable EchangeRetour echange;
};

using EtatMonIaPartage = std::shared_ptr<EtatMonIa>;

struct Reglages {
  std::optional<std::string> modele;
  std::optional<std::string> modele_image;
};

// Defaults for a missing, unreadable or invalid file (duplicate key, wrong type...).
Reglages lire_reglages_ia(const std::filesystem::path& fichier);
// Rewrites ia.json from the fields; the caller holds the lock. Written to a temporary file
// and renamed, so a crash leaves the old or the new file, never a torn one. False when the
// write failed (logged), for the caller to say so ("interne") and keep what the file holds.
bool ecrire_reglages_ia(const EtatMonIa& etat);

// The state as the start builds it: settings from `fichier` when given, the marketplace base
// from ZARN_OPENROUTER_ADRESSE when set (refused, the account stays off). Every exchange with the
// marketplace (the account's provider, its catalogue, the map's drawing) stops once `arret` is
// raised (the program's closing deadline).
EtatMonIaPartage creer_etat_mon_ia(std::optional<std::filesystem::path> fichier, CoffrePartage coffre,
                                   OuvreurPartage ouvreur, std::uint16_t port,
                                   std::shared_ptr<const Abandon> arret = nullptr);

std::string modele_a_utiliser(const std::optional<std::string>& modele);

// Nothing when the vault has no usable key, or when the marketplace's address was refused.
std::shared_ptr<Fournisseur> fournisseur_mon_ia(const EtatMonIa& etat);

// The account can answer: its address stands and the vault holds its key.
bool mon_ia_disponible(const EtatMonIa& etat);

struct StatutIa {
  bool connecte = false;
  std::optional<std::string> fournisseur;
  std::optional<std::string> modele;
  bool connexion_en_attente = false;
  std::optional<std::string> lien_connexion;
  std::optional<std::string> erreur;
  bool agent_disponible = false;
  std::optional<std::string> adresse_refusee;  // the refused variable: the account stays off
};

// {"connecte","fournisseur","modele","connexion_en_attente","lien_connexion","erreur","agent_disponible",
// "adresse_refusee"}
void champs_json(EcrivainJson& e, const StatutIa& s);

// What every route of the account answers; `agent` is the server's chat object (null when there
// is none), asked for agent_disponible.
StatutIa etat_mon_ia(const EtatMonIa& etat, const Discussion* agent = nullptr);

// Sets `erreur` (nothing clears it).
void noter_erreur_mon_ia(const EtatMonIa& etat, std::optional<std::string_view> code);

// Forgets the key and the chosen models.
void deconnecter_mon_ia(const EtatMonIa& etat);

}  // namespace zarn

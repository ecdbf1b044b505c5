#pragma once
// The update engine: the one shared state of self-update. Without an installer platform it keeps
// no files and only checks the manifest at its address; with one (two folders and a launcher
// given by the host) it also keeps its state files, a store of signed interface packages, and
// the installer downloads. The server start gives no platform.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/abandon.hpp"
#include "noyau/http_client.hpp"
#include "noyau/reveil.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/mise_a_jour/annonce.hpp"
#include "serveur/plateforme/ouvreur.hpp"

namespace zarn::maj {

namespace fs = std::filesystem;

using CleSignature = std::array<unsigned char, 32>;

// What a host hands the engine to let it install packages and installers.
struct PlateformeInstalleur {
  fs::path dossier;       // installer downloads: zarn-maj.apk, .apk.part, zarn-maj.json, derniere.json
  fs::path dossier_etat;  // maj.json and the package store `interface`
  // Whether the automatic downloads may run now (called on a pool thread).
  std::function<bool()> telechargement_permis;
  // Hands a verified installer to the system: true when the author must first give permission,
  // false when it started; an error text otherwise. May block.
  std::function<tl::expected<bool, std::string>(const fs::path&)> lancer;
};

// registre.json: which package the interface is served from, and the life of the others.
struct Registre {
  std::string apk;  // the program version that owns this registry
  std::optional<std::uint32_t> actif, precedent, prochain, vu;
  bool essai = false;  // `actif` has not confirmed its start yet
  std::uint32_t lancements = 0;
  std::vector<std::uint32_t> refuses;
  bool retour = false;  // a rollback the author has not acknowledged
  std::map<std::uint32_t, std::string> notes;
  bool operator==(const Registre&) const = default;
};

struct Magasin {
  fs::path dossier;  // <dossier_etat>/interface
  Registre registre;
};

// maj.json.
struct Suivi {
  std::optional<std::string> version_vue;
  std::optional<std::pair<std::string, std::string>> notes;  // version, its release notes
  std::optional<bool> essai;
  bool operator==(const Suivi&) const = default;
};

// What is new since the program was upgraded.
struct QuoiDeNeuf {
  std::string version;
  std::optional<std::uint32_t> paquet;
  std::optional<std::string> notes;
};

enum class RaisonEchec { Reseau, Empreinte, TropGros, RienAInstaller, Installeur };

// The installer work's progress.
struct Installation {
  enum class Etape { Rien, Telechargement, Verifiee, Autorisation, Lancee, Echec };
  Etape etape = Etape::Rien;
  std::uint64_t recu = 0;
  std::optional<std::uint64_t> total;
  RaisonEchec raison = RaisonEchec::Reseau;
  static Installation echec(RaisonEchec r) { return {Etape::Echec, 0, std::nullopt, r}; }
};

struct ReglagesMiseAJour {
  std::string version;              // the running program version
  std::optional<CleSignature> cle;  // Ed25519 public key of manifests and packages
  std::chrono::milliseconds delai_surveillance{std::chrono::seconds(45)};
};

// A value behind its own mutex; the engine takes them one at a time.
template <class T>
struct Garde {
  mutable std::mutex verrou;
  T valeur{};
  T copie() const {
    std::lock_guard v(verrou);
    return valeur;
  }
  void poser(T nouvelle) {
    std::lock_guard v(verrou);
    valeur = std::move(nouvelle);
  }
};

struct MiseAJour {
  // `adresse` as config::adresse_maj gives it: refused, the engine checks nowhere and says why.
  MiseAJour(ReglagesMiseAJour reglages, tl::expected<std::optional<std::string>, config::AdresseRefusee> adresse,
            OuvreurPartage ouvreur, std::optional<PlateformeInstalleur> plateforme);
  ~MiseAJour();  // stops and joins the background tasks
  MiseAJour(const MiseAJour&) = delete;
  MiseAJour& operator=(const MiseAJour&) = delete;

  const std::optional<CleSignature> cle_signature;
  const std::string version;
  const std::optional<std::string> adresse;
  const std::optional<std::string> adresse_refusee;  // the variable whose address was refused
  const std::optional<PlateformeInstalleur> plateforme;
  const http_client::ClientHttp client_manifeste;
  const http_client::ClientHttp client_telechargement;
  const OuvreurPartage ouvreur;
  const std::chrono::milliseconds delai_surveillance;

  // Present exactly when `plateforme` is; its mutex guards the registry and the store's files.
  mutable std::mutex verrou_magasin;
  std::optional<Magasin> magasin;

  Garde<std::optional<Annonce>> annonce_nouvelle;
  Garde<std::optional<Annonce>> derniere_annonce;
  Garde<Installation> installation;
  Garde<std::optional<std::string>> version_installeur;
  Garde<Suivi> suivi;
  Garde<std::optional<QuoiDeNeuf>> nouveautes;

  std::atomic<bool> essai{false};
  std::atomic<bool> paquet_en_cours{false};
  std::atomic<bool> installeur_en_cours{false};
  std::atomic<bool> installation_demandee{false};
  std::atomic<bool> tache_automatique_lancee{false};

  // Raised when the engine goes away: downloads in flight stop.
  Abandon arret;
  // Runs f on a thread of its own, joined when the engine goes away.
  void lancer_tache(std::function<void()> f);
  // Waits up to `duree`; false when the engine is going away first.
  bool attendre(std::chrono::milliseconds duree);

 private:
  std::mutex verrou_taches_;
  // Ended when the engine goes away: the watchdog's wait ends.
  Reveil reveil_;
  std::vector<std::thread> taches_;
};

using MiseAJourPartagee = std::shared_ptr<MiseAJour>;

// The built-in manifest address, used only with a platform when the environment gives none.
inline constexpr std::string_view ADRESSE_INTEGREE = "https://maj.zarn.app/stable/version.json";

// The server start's engine: the running version, the built-in key, no platform.
MiseAJourPartagee creer_mise_a_jour(VariableLue adresse, OuvreurPartage ouvreur);

// The public key from its 44-character standard base64 text; nothing unless it decodes to 32
// bytes that are a valid Ed25519 point.
std::optional<CleSignature> lire_cle_publique(std::string_view base64);

// Builds the engine: the address through the update address rule (the built-in one with a
// platform when `adresse` is unset or blank; a variable that does not read is refused), then, with a platform, the
// installer leftovers, maj.json and the package registry as the start finds them.
MiseAJourPartagee demarrer_mise_a_jour(ReglagesMiseAJour reglages, VariableLue adresse, OuvreurPartage ouvreur,
                                       std::optional<PlateformeInstalleur> plateforme);

// The state files, two-space indented JSON. Readers give nothing for a missing or unreadable
// file; writers report failures that every caller ignores.
std::optional<Registre> lire_registre(const fs::path& fichier);
std::string texte_registre(const Registre& r);
bool enregistrer_registre(const Magasin& m);
std::optional<Suivi> lire_suivi(const fs::path& fichier);
std::string texte_suivi(const Suivi& s);
bool enregistrer_suivi(const fs::path& dossier_etat, const Suivi& s);

// <store>/paquets/<n>, n in decimal.
fs::path dossier_paquet(const fs::path& dossier_magasin, std::uint32_t numero);
// Removes every entry of paquets/ that is not actif, precedent or prochain.
void nettoyer_paquets(const Magasin& m);
// Whether a verified installer of that version is already downloaded.
bool installeur_deja_telecharge(MiseAJour& maj, std::string_view version);
// The folder the interface is served from: the active package's, when it holds a regular
// index.html.
std::optional<fs::path> dossier_interface_active(const MiseAJour& maj);

// The registry's rollback of a package on trial (at start and by the watchdog).
void revenir_au_precedent(Registre& r);

}  // namespace zarn::maj

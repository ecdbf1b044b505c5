#pragma once
// The server start and the end of a serving process: the data directory, the single-instance
// guard, the database, the state, the token, the listener, the background copies and the
// HTTP server; then, on stop, the final backup copy.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/echeance.hpp"
#include "serveur/compte/synchro.hpp"
#include "serveur/dictee/moteur.hpp"
#include "serveur/etat.hpp"
#include "serveur/google/synchro.hpp"
#include "serveur/http/serveur.hpp"
#include "serveur/lancement/instance.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "serveur/sauvegarde/copie.hpp"

namespace zarn::lancement {

// What the start hands back to the entry and to the shutdown. Moved, never copied.
struct EtatLance {
  // The shutdown's one deadline once it has started. First, so that it goes last: after the server
  // has waited for the handlers still running, which it may have to stop.
  std::unique_ptr<Echeance> echeance_arret;
  std::string url;
  std::optional<sauvegarde::CopieBase> copie;  // absent for a second instance
  std::unique_ptr<http::ServeurHttp> serveur;  // absent for a second instance
  std::unique_ptr<sauvegarde::TacheCopies> copies;
  std::optional<VerrouInstance> verrou;
  std::optional<EtatServeur> etat;
  // The cloud account's sync loop; stopped by the shutdown.
  std::unique_ptr<compte::TacheCompte> tache_compte;
  // The Google sync loop; stopped by the shutdown.
  std::unique_ptr<google::TacheGoogle> tache_google;
};

// The error's debug form, printed after "Error: " by the entry.
struct ErreurDemarrage {
  std::string debug;
};

// What the caller may hand the start instead of the platform's own pieces.
struct OptionsDemarrage {
  // The built-in dictation engine; without one, the machine's own (PocketSphinx with the models
  // of ZARN_DICTEE_MODELES or Debian's folder), or none when no model is installed.
  std::shared_ptr<dictee::MoteurNatif> moteur_dictee;
  // Builds the update engine from ZARN_MAJ_ADRESSE; without it, the engine has no installer platform.
  std::function<std::shared_ptr<maj::MiseAJour>(VariableLue adresse, OuvreurPartage ouvreur)> mise_a_jour;
  // The vault; without one, the platform's (creer_coffre).
  CoffrePartage coffre;
};

tl::expected<EtatLance, ErreurDemarrage> demarrer_serveur(const std::filesystem::path& donnees, std::uint16_t port,
                                                          OptionsDemarrage options = {});

// The shutdown's deadline starts (once; later calls keep the first): at DELAI_ARRET from now, every
// outside call still going stops, whoever started it (the last runs, a sync asked from the
// settings, the agent's relay, the music service, a transcription, a model, the map's drawing), so
// that closing never waits on the network longer than that.
void armer_arret(EtatLance& etat);

// Runs once before the process exits: the last syncs within the shutdown's deadline (armed here
// unless it already is), then the final backup copy (nothing for a second instance).
void arreter_serveur(EtatLance& etat);

// Headless: waits for SIGINT or SIGTERM (which the caller has blocked in every thread), stops
// the server, then runs the shutdown.
void servir_sans_fenetre(EtatLance& etat);

// Blocks SIGINT and SIGTERM for the calling thread and every thread it creates afterwards.
void bloquer_signaux_arret();

}  // namespace zarn::lancement

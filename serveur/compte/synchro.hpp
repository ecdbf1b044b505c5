#pragma once
// Sync runs through the cloud account: one at a time (the route's and the loop's), each on a
// database connection of its own, so the studio's shared connection is never held while packets
// travel; the background loop; and the last run at shutdown, under one overall deadline.
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "noyau/synchro/cycle.hpp"
#include "serveur/compte/etat.hpp"

namespace zarn::compte {

inline constexpr std::chrono::seconds DELAI_ARRET{8};

// The run: the key from the vault (or a new one on an account that holds no data yet), the cloud
// cycle on a connection of its own to `chemin_base`, the tokens stored back, the outcome recorded.
// `lire_compte_apres` (the route's runs) refreshes the e-mail and the credits.
ResultatCompte<synchro::BilanSynchro> synchroniser_compte(EtatCompte& etat,
                                                          const std::optional<std::filesystem::path>& chemin_base,
                                                          bool lire_compte_apres);

// The background loop, on a thread of its own until arreter() or destruction: first wait (a
// wake-up does not shorten it), then a run when signed in, then the period or a wake-up.
class TacheCompte {
 public:
  TacheCompte(EtatComptePartage etat, std::optional<std::filesystem::path> chemin_base);
  ~TacheCompte();
  TacheCompte(const TacheCompte&) = delete;
  TacheCompte& operator=(const TacheCompte&) = delete;

  // Ends the loop; a run going finishes first. Idempotent.
  void arreter();

 private:
  void boucle();
  EtatComptePartage etat_;
  std::optional<std::filesystem::path> chemin_base_;
  std::thread fil_;
};

// At shutdown: stops the loop and, when signed in with changes not yet sent, runs once more. At
// `echeance` every exchange with the service still going stops, so this never waits on the network
// past it.
void arreter_compte(EtatCompte& etat, TacheCompte* tache, const std::optional<std::filesystem::path>& chemin_base,
                    std::chrono::steady_clock::time_point echeance = std::chrono::steady_clock::now() + DELAI_ARRET);

}  // namespace zarn::compte

#pragma once
// Google sync runs: one at a time in the process, whoever asks (the loop, the route, a key just
// entered, the shutdown); the background loop on a thread of its own; the last run at shutdown,
// under one overall deadline.
#include <chrono>
#include <thread>

#include "serveur/communs/source_base.hpp"
#include "serveur/google/decision_boucle.hpp"
#include "serveur/google/etat.hpp"

namespace zarn::google {

// The whole of the shutdown's last run, token refresh included.
inline constexpr std::chrono::seconds DELAI_ARRET_GOOGLE{8};

// One run: the Drive client, the key check, the sync cycle, then on a full run the project copies
// (a failure there is only logged), the device list and the storage used; the outcome recorded in
// the state, google.json saved after a success. "deja_en_cours" while another run goes (not
// recorded); otherwise the code of the failure, recorded.
ResultatGoogle<void> synchroniser_google(EtatGoogle& etat, const SourceBase& source, service::DelaisService delais,
                                         bool complet);

// Local changes wait to be sent to Drive: a dirty row or a journal entry Drive has not had.
Resultat<bool> compter_en_attente(const SourceBase& source);

// The background loop, on a thread of its own until arreter() or destruction. ZARN_GOOGLE_BOUCLE_S
// ("<first wait>,<turn>" in seconds) moves it out of the way of tests that run their own syncs.
class TacheGoogle {
 public:
  TacheGoogle(EtatGooglePartage etat, SourceBase source, ReglesBoucle regles = {});
  ~TacheGoogle();
  TacheGoogle(const TacheGoogle&) = delete;
  TacheGoogle& operator=(const TacheGoogle&) = delete;

  // Ends the loop; a run going finishes (or meets the shutdown's deadline) first. Idempotent.
  void arreter();

 private:
  void boucle();
  EtatGooglePartage etat_;
  SourceBase source_;
  ReglesBoucle regles_;
  std::thread fil_;
};

// The loop's timings of the start: the defaults, or ZARN_GOOGLE_BOUCLE_S.
ReglesBoucle regles_boucle_du_demarrage();

// At shutdown: stops the loop and, when signed in with changes waiting, runs once more without the
// copies. At `echeance` every Drive and token exchange still going stops.
void arreter_google(EtatGoogle& etat, TacheGoogle* tache, const SourceBase& source,
                    std::chrono::steady_clock::time_point echeance = std::chrono::steady_clock::now() +
                                                                     DELAI_ARRET_GOOGLE);

}  // namespace zarn::google

#pragma once
// When the Google background loop runs a sync, as pure functions of its memory and the time: the
// first turn runs; later a run is due when changes have waited 8 s or the last run is 300 s old;
// a wake-up makes the next turn run; after an offline failure nothing runs for 60 s.
#include <chrono>
#include <optional>

namespace zarn::google {

using InstantBoucle = std::chrono::steady_clock::time_point;

struct ReglesBoucle {
  std::chrono::milliseconds premiere_attente{std::chrono::seconds(5)};
  std::chrono::milliseconds tour{std::chrono::seconds(10)};
  std::chrono::milliseconds attente_min{std::chrono::seconds(8)};  // changes waiting this long go
  std::chrono::milliseconds periode{std::chrono::seconds(300)};
  std::chrono::milliseconds recul_hors_ligne{std::chrono::seconds(60)};
};

// What the loop keeps between turns, lost when the process ends.
struct MemoireBoucle {
  std::optional<InstantBoucle> derniere_execution;  // end of the last run
  std::optional<InstantBoucle> attente_depuis;      // changes first seen waiting
  std::optional<InstantBoucle> hors_ligne_depuis;   // end of the last run that found Drive unreachable
  bool operator==(const MemoireBoucle&) const = default;
};

struct TourBoucle {
  bool lancer = false;
  MemoireBoucle memoire;
};

// One turn, once the pending changes are counted.
TourBoucle decider_tour(MemoireBoucle m, bool en_attente, InstantBoucle maintenant, const ReglesBoucle& r = {});

// After a run that ended at `maintenant`: succeeded, or failed with `hors_ligne` or another code.
MemoireBoucle apres_run(MemoireBoucle m, InstantBoucle maintenant, bool reussi, bool hors_ligne);

// A wait ended by the wake-up: the next turn runs, unless an offline failure is too recent.
MemoireBoucle apres_reveil(MemoireBoucle m);

}  // namespace zarn::google

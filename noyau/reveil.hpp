#pragma once
// A background loop's wake-up and stop, the one way every loop of the studio waits: keeps one
// pending wake-up when nobody waits, so wake-ups sent while the loop is busy merge into one;
// attendre_fin() is the wait that only the stop ends (a first delay, a loop nobody wakes);
// terminer() ends every wait, now and later (the loop's stop).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zarn {

// How an awaited wake-up ended.
enum class FinAttente { Reveil, Delai, Fin };

class Reveil {
 public:
  void signaler();
  // Takes the pending wake-up, or waits up to `delai` for one or for the end.
  FinAttente attendre(std::chrono::steady_clock::duration delai);
  // Waits up to `delai` for the end only; a wake-up stays pending. True when ended.
  bool attendre_fin(std::chrono::steady_clock::duration delai);
  // Takes the pending wake-up without waiting; true when there was one.
  bool prendre();
  void terminer();
  bool termine() const;

 private:
  mutable std::mutex verrou_;
  std::condition_variable cv_;
  bool reveil_ = false;
  bool fin_ = false;
};

}  // namespace zarn

#pragma once
// A background loop's wake-up: keeps one pending wake-up when nobody waits, so wake-ups sent while
// the loop is busy merge into one. terminer() ends every wait, now and later (the loop's stop).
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
  FinAttente attendre(std::chrono::milliseconds delai);
  // Waits up to `delai` for the end only; a wake-up stays pending. True when ended.
  bool attendre_fin(std::chrono::milliseconds delai);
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

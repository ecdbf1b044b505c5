#pragma once
// Work that must end by a deadline, whatever the network does: past it, the work's Abandon is
// raised, so that every exchange it makes (and the one in flight) stops.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "noyau/abandon.hpp"

namespace zarn {

// Raises every given Abandon at `moment` unless it is destroyed first: one deadline over several
// steps and over work it does not run itself (requests still in flight when a shutdown starts).
// The Abandons are shared, so they outlive whatever owned them until the guard goes.
class Echeance {
 public:
  Echeance(std::chrono::steady_clock::time_point moment, std::vector<AbandonPartage> abandons);
  ~Echeance();
  Echeance(const Echeance&) = delete;
  Echeance& operator=(const Echeance&) = delete;

  std::chrono::steady_clock::time_point moment() const { return moment_; }

 private:
  std::chrono::steady_clock::time_point moment_;
  std::mutex verrou_;
  std::condition_variable cv_;
  bool fini_ = false;
  std::thread garde_;
};

// Runs `travail` on the calling thread and returns when it ends; `abandon` is raised at `echeance`
// if it is still running then.
void sous_echeance(Abandon& abandon, std::chrono::steady_clock::time_point echeance,
                   const std::function<void()>& travail);

}  // namespace zarn

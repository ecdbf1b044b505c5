#pragma once
// Raised once nobody waits any more for a piece of work (the author closed the request): the
// work checks it between its steps and stores nothing after it, and an outgoing call in flight
// stops its transfer.
#include <atomic>
#include <memory>

namespace zarn {

class Abandon {
 public:
  void demander() noexcept { drapeau_.store(true, std::memory_order_release); }
  bool demande() const noexcept { return drapeau_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> drapeau_{false};
};

using AbandonPartage = std::shared_ptr<Abandon>;

}  // namespace zarn

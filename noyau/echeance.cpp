#include "noyau/echeance.hpp"

namespace zarn {

Echeance::Echeance(std::chrono::steady_clock::time_point moment, std::vector<AbandonPartage> abandons)
    : moment_(moment) {
  garde_ = std::thread([this, abandons = std::move(abandons)] {
    std::unique_lock l(verrou_);
    if (cv_.wait_until(l, moment_, [&] { return fini_; })) return;
    for (const auto& a : abandons)
      if (a) a->demander();
  });
}

Echeance::~Echeance() {
  {
    std::lock_guard l(verrou_);
    fini_ = true;
  }
  cv_.notify_all();
  garde_.join();
}

void sous_echeance(Abandon& abandon, std::chrono::steady_clock::time_point echeance,
                   const std::function<void()>& travail) {
  // Not owned: the caller's Abandon outlives this call, and the guard is gone when it returns.
  const Echeance garde(echeance, {AbandonPartage(AbandonPartage(), &abandon)});
  travail();
}

}  // namespace zarn

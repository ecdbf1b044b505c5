/*
 * Two flags under one mutex drive every wait: the wake-up is consumed when taken, while the end
 * stays set for good.
 */
#include "noyau/reveil.hpp"

#include <utility>

namespace zarn {

void Reveil::signaler() {
  {
    std::lock_guard l(verrou_);
    reveil_ = true;
  }
  cv_.notify_all();
}

FinAttente Reveil::attendre(std::chrono::steady_clock::duration delai) {
  std::unique_lock l(verrou_);
  // The predicate absorbs spurious wake-ups and returns at once if a flag was already set.
  cv_.wait_for(l, delai, [&] { return reveil_ || fin_; });
  // The end is tested first, so it wins over a pending wake-up.
  if (fin_) return FinAttente::Fin;
  if (!reveil_) return FinAttente::Delai;
  reveil_ = false;
  return FinAttente::Reveil;
}

bool Reveil::attendre_fin(std::chrono::steady_clock::duration delai) {
  std::unique_lock l(verrou_);
  return cv_.wait_for(l, delai, [&] { return fin_; });
}

bool Reveil::prendre() {
  std::lock_guard l(verrou_);
  return std::exchange(reveil_, false);
}

void Reveil::terminer() {
  {
    std::lock_guard l(verrou_);
    fin_ = true;
  }
  cv_.notify_all();
}

bool Reveil::termine() const {
  std::lock_guard l(verrou_);
  return fin_;
}

}  // namespace zarn

#include "serveur/http/pool_requetes.hpp"

#include <system_error>
#include <thread>

#include "noyau/journal.hpp"

namespace zarn::http {

PoolRequetes::PoolRequetes(std::size_t fils, std::size_t suppleants_max)
    : taille_(fils == 0 ? 1 : fils), plafond_(taille_ + suppleants_max) {
  std::lock_guard l(mutex_);
  for (std::size_t i = 0; i < taille_; ++i) demarrer_un();
}

PoolRequetes::~PoolRequetes() { joindre(); }

void PoolRequetes::ajouter(std::function<void()> travail) {
  {
    std::lock_guard l(mutex_);
    if (arret_) return;
    file_.push_back(std::move(travail));
  }
  reveil_.notify_one();
}

void PoolRequetes::joindre() {
  std::unique_lock l(mutex_);
  arret_ = true;
  reveil_.notify_all();
  fin_.wait(l, [&] { return fils_ == 0; });
}

void PoolRequetes::entrer_attente() {
  std::lock_guard l(mutex_);
  ++en_attente_;
  if (fils_ - en_attente_ < taille_ && fils_ < plafond_ && !arret_) demarrer_un();
}

void PoolRequetes::sortir_attente() {
  std::lock_guard l(mutex_);
  --en_attente_;
  // An idle thread leaves; a busy one leaves when its work is done.
  if (en_trop()) reveil_.notify_all();
}

void PoolRequetes::demarrer_un() {
  try {
    std::thread([this] { travailler(); }).detach();
    ++fils_;
  } catch (const std::system_error& e) {
    // The pool carries on with the threads it has.
    journal::avert("zarn_serveur", "fil du pool non démarré", {{"erreur", e.what()}});
  }
}

void PoolRequetes::travailler() {
  rattacher_au_pool(this);
  std::unique_lock l(mutex_);
  while (true) {
    reveil_.wait(l, [&] { return !file_.empty() || arret_ || en_trop(); });
    if (en_trop() || (file_.empty() && arret_)) break;
    std::function<void()> travail = std::move(file_.front());
    file_.pop_front();
    l.unlock();
    travail();
    travail = nullptr;  // what it holds goes before the lock is taken again
    l.lock();
  }
  --fils_;
  // Told under the lock: once it is released, this thread touches the pool no more.
  fin_.notify_all();
}

}  // namespace zarn::http

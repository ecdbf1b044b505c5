#pragma once
// The blocking pool that runs the handlers: a fixed number of threads that are always free to
// take work, however many handlers wait on a language model. A thread that starts such a wait
// (noyau/attente_longue.hpp) gets a stand-in, up to a ceiling, which leaves once a wait is over
// and the pool has more free threads than its size.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "noyau/attente_longue.hpp"

namespace zarn::http {

class PoolRequetes final : public PoolSuppleant {
 public:
  // `suppleants_max`: at most this many stand-ins at once.
  PoolRequetes(std::size_t fils, std::size_t suppleants_max);
  // Joins.
  ~PoolRequetes();
  PoolRequetes(const PoolRequetes&) = delete;
  PoolRequetes& operator=(const PoolRequetes&) = delete;

  // Queues one piece of work; the callable may be move-only.
  template <class F>
  void poster(F&& travail) {
    auto partage = std::make_shared<std::decay_t<F>>(std::forward<F>(travail));
    ajouter([partage] { (*partage)(); });
  }

  // Runs what is queued, then ends every thread; returns once they have ended. Later work is
  // dropped. Safe to call more than once, never from a thread of the pool.
  void joindre();

  void entrer_attente() override;
  void sortir_attente() override;

 private:
  void ajouter(std::function<void()> travail);
  void demarrer_un();  // under the lock
  void travailler();
  bool en_trop() const { return fils_ - en_attente_ > taille_; }

  const std::size_t taille_;
  const std::size_t plafond_;
  std::mutex mutex_;
  std::condition_variable reveil_;
  std::condition_variable fin_;
  std::deque<std::function<void()>> file_;
  std::size_t fils_ = 0;        // threads alive
  std::size_t en_attente_ = 0;  // of them, waiting on a model
  bool arret_ = false;
};

}  // namespace zarn::http

/*
 * Finds the calling thread's pool through a thread-local pointer, null unless attached, and
 * reports both ends of the wait to it.
 */
#include "noyau/attente_longue.hpp"

namespace zarn {

namespace {

thread_local PoolSuppleant* pool_du_fil = nullptr;

}  // namespace

void rattacher_au_pool(PoolSuppleant* pool) { pool_du_fil = pool; }

AttenteLongue::AttenteLongue() : pool_(pool_du_fil) {
  if (pool_) pool_->entrer_attente();
}

AttenteLongue::~AttenteLongue() {
  if (pool_) pool_->sortir_attente();
}

}  // namespace zarn

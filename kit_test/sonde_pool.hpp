#pragma once
// Stands for the request pool on a test's thread (rattacher_au_pool): says when code running there
// starts a long wait (AttenteLongue), which a real pool would answer with a stand-in.
#include <future>

#include "noyau/attente_longue.hpp"

namespace zarn::test {

struct SondePool final : PoolSuppleant {
  // Ready once the first wait starts.
  std::promise<void> attente;
  bool vue = false;
  void entrer_attente() override {
    if (!vue) attente.set_value();
    vue = true;
  }
  void sortir_attente() override {}
};

}  // namespace zarn::test

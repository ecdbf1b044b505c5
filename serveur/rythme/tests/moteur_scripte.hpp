#pragma once
// An engine for hub tests: it records each start and keeps the rappel, so the test sends the
// signals itself, on its own thread.
#include <mutex>
#include <vector>

#include "serveur/rythme/evenement.hpp"

namespace zarn::rythme::test {

struct MoteurScripte final : MoteurRythme {
  bool demarrer(bool demande, RappelRythme rappel) override {
    std::lock_guard l(verrou);
    demandes.push_back(demande);
    dernier = std::move(rappel);
    return demarrage_possible;
  }
  bool envoyer(const SignalRythme& s) {
    RappelRythme r;
    {
      std::lock_guard l(verrou);
      r = dernier;
    }
    return r(s);
  }
  std::size_t demarrages() {
    std::lock_guard l(verrou);
    return demandes.size();
  }

  std::mutex verrou;
  std::vector<bool> demandes;
  RappelRythme dernier;
  bool demarrage_possible = true;
};

}  // namespace zarn::rythme::test

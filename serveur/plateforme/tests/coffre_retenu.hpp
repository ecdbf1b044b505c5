#pragma once
// A vault in memory whose first read of one entry waits on the test: the system vault behind a
// locked keyring, asking the author for as long as the test likes. `retenue` runs inside that
// read, once; the read answers when it returns.
#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "serveur/plateforme/coffre.hpp"

namespace zarn::test {

class CoffreRetenu final : public CoffreMemoire {
 public:
  CoffreRetenu(std::string entree, std::function<void()> retenue)
      : entree_(std::move(entree)), retenue_(std::move(retenue)) {}

  std::optional<std::string> lire_coffre(std::string_view nom) const override {
    if (nom == entree_ && !passee_.exchange(true)) retenue_();
    return CoffreMemoire::lire_coffre(nom);
  }

 private:
  std::string entree_;
  std::function<void()> retenue_;
  mutable std::atomic<bool> passee_{false};
};

}  // namespace zarn::test

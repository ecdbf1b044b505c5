#pragma once
// A Drive client pointed at the fake Google, with a clock the test can move.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "kit_test/faux_google.hpp"
#include "noyau/synchro/google/client_drive.hpp"

namespace zarn::google::test {

inline ClientDrive client_faux(const zarn::test::FauxGoogle& faux, std::optional<std::string> secret = std::nullopt,
                               std::chrono::milliseconds delai = std::chrono::seconds(20)) {
  const std::string a = faux.adresse();
  return nouveau_client_drive(adresses_google(a, a, a), "client-zarn", std::move(secret), faux.renouvellement(), delai);
}

}  // namespace zarn::google::test

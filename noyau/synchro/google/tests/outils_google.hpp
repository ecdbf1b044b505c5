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
                               service::DelaisService delais = {std::chrono::seconds(20), std::chrono::minutes(1)}) {
  const std::string a = faux.adresse();
  return nouveau_client_drive(adresses_google(a, a, a), "client-zarn", std::move(secret), faux.renouvellement(),
                              delais);
}

}  // namespace zarn::google::test

#pragma once
// A write over a record that a screen read earlier: the screen names the version it read
// (types/version_lue.hpp), and the write is refused when the stored record has moved since, so that
// a tab or a device never replaces what another one saved after it read. The record is read again
// inside the write's own transaction, so that no other writer comes between the check and the write.
#include <optional>
#include <string>

#include "noyau/erreur.hpp"
#include "types/version_lue.hpp"

namespace zarn {

// Erreur::change_ailleurs when `lue` names another version than `actuelle`. A write that names
// none (the agent's commands, which act on the record as it stands) is taken.
Resultat<void> verifier_version(const std::optional<std::string>& lue, const std::string& actuelle);

// The same against the stored record as loaded now.
template <EnregistrementJson R>
Resultat<void> verifier_version_de(const std::optional<std::string>& lue, const R& stocke) {
  if (!lue) return {};
  return verifier_version(lue, version_de(stocke));
}

}  // namespace zarn

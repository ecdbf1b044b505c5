#pragma once
// The correction pass of the request pipeline: the refused actions of a first run read back, and
// the corrected actions run in their place.
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/agent/actions.hpp"

namespace zarn::agent {

struct ActionRefusee {
  std::int64_t id = 0;
  std::string outil;
  std::string note;  // empty when the row has none

  bool operator==(const ActionRefusee&) const = default;
};

// The refused ones among these actions, in order.
Resultat<std::vector<ActionRefusee>> lire_refus(Connexion& c, const std::vector<std::int64_t>& ids);

// Whether a correction can change anything: some actions were refused, no tool asked the author
// to pick, the exchange has room for more rows (past the cap, nothing could replace them) and the
// run did not stop on a failure of its own.
bool correction_utile(const LotActions& premier, const std::vector<ActionRefusee>& refus);

// Runs the corrected actions after the first run's rows, then deletes the refused rows with their
// undo rows, but only when the correction wrote rows: otherwise the refusals and their notes stay.
Resultat<LotActions> corriger_actions_refusees(Connexion& c, std::int64_t manga_id,
                                               const std::vector<ActionRefusee>& refus,
                                               const std::vector<json::Json>& actions, std::size_t deja_menees,
                                               const EndroitAction& endroit, const ContexteActions& contexte);

}  // namespace zarn::agent

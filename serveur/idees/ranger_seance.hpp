#pragma once
// Filing ends a work session: one decision per notebook idea, applied all at once with the
// session's close in one write transaction, then a backup copy of the database. All or nothing:
// a refused filing leaves the session open and the notebook as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/rangement.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct Decision {
  std::int64_t idee_id = 0;
  Rangement rangement;
};

// The body: an array of {"idee_id", "rangement"} (or [idee_id, rangement]), in the order they
// are applied.
tl::expected<std::vector<Decision>, std::string> lire_decisions(const json::Json& corps);

// The number of decisions applied, in one write transaction on the locked connection.
Resultat<std::uint64_t> ranger_seance(Connexion& c, std::int64_t manga_id, std::int64_t seance_id,
                                      const std::vector<Decision>& decisions);
// A filing done: the decisions applied, and why the backup copy made after it failed, if it did
// (the filing stands all the same).
struct SeanceRangee {
  std::uint64_t rangees = 0;
  std::optional<std::string> sauvegarde_impossible;
};
// {"rangees", "sauvegarde_impossible"}
void champs_json(EcrivainJson& e, const SeanceRangee& r);

// The same under the lock, then, once the lock is released, the copy to `sauvegardes`; its
// failure is logged and told in the outcome. No folder: no copy.
Resultat<SeanceRangee> ranger_seance_et_copier(const BasePartagee& base, std::int64_t manga_id, std::int64_t seance_id,
                                               const std::vector<Decision>& decisions,
                                               const std::optional<std::filesystem::path>& sauvegardes);

}  // namespace zarn

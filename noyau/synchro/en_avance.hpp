#pragma once
// A received change stamped beyond the bound (horloge.hpp: its device's date ran ahead) waits until
// its time comes. Meanwhile its device may have its date put right and send the row again at a
// clock of today (releve.hpp), and the author may change the row anywhere. The wait then ends as it
// does on every device: the waiting change gives way to the later changes of its own device, and
// what the row became here while it waited (another device's version, this one's edit) meets the
// change that ends the wait as an unsent local change would, its losing texts kept as ideas. So no
// version loses silently to a clock beyond the bound, nor to the same version stamped again today.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/recus.hpp"

namespace zarn::synchro {

// What the decision of one change learns from a row whose change waits beyond the bound.
enum class IssueEnAvance : std::uint8_t {
  Sans,       // nothing: decided as any change
  Remplacee,  // an earlier change of the waiting one's device, which a later one of it replaced: dropped
  ACote,      // it ends the wait, and the row's version here was made beside it: the loser's texts are kept
};

// The rows of one lot whose change waits beyond the bound, or arrives so. The lot's changes are in
// store order, the received ones first (ranks below `nombre_recus`), then those that waited from an
// earlier receive (which came before all of them).
class SuiviEnAvance {
 public:
  // Nothing to follow: no change waited and none arrives beyond the bound.
  SuiviEnAvance() = default;

  // The rows noted by earlier receives (lire_versions_en_avance), and those whose change arrives
  // beyond the bound now (`en_avance` of `recus`). A row first met now notes its version here: its
  // registration's clock (the clock before its change not yet sent, `locale_non_envoyee`), or the
  // newest change of it the lot brings before, when that is later.
  static Resultat<SuiviEnAvance> preparer(
      Connexion& c, const ChangementsRecus& recus, std::size_t nombre_recus, std::uint64_t maintenant,
      const std::function<Resultat<bool>(std::string_view uuid)>& locale_non_envoyee);

  bool vide() const { return lignes_.empty(); }

  // For the change of rank `rang` of row `uuid` with clock `entrant` (beyond the bound or not), the
  // row's registration clock here being `locale`. A change within the bound of the waiting one's
  // device, newer than the version it first met and not before it in the store, ends the wait: the
  // waiting one itself come due, or its device's later version.
  IssueEnAvance decider(std::string_view uuid, const Hlc& entrant, bool en_avance, std::size_t rang,
                        const std::optional<Hlc>& locale);

  // Notes, for the next receive, the rows whose change still waits beyond the bound (`attendent`:
  // their uuids), and forgets the others.
  Resultat<void> ecrire(Connexion& c, const std::unordered_set<std::string>& attendent) const;

 private:
  struct Ligne {
    std::optional<Hlc> avant;         // the row's version here when its change first waited
    std::string appareil;             // the device whose date ran ahead
    std::optional<std::size_t> rang;  // its place in the lot; none: it waited before the lot
    std::optional<std::size_t> fin;   // the rank of the change that ended the wait
  };
  // Whether rank `r` comes before rank `s` in the store.
  bool avant_dans_le_magasin(std::size_t r, std::size_t s) const;

  std::size_t nombre_recus_ = 0;
  std::unordered_map<std::string, Ligne> lignes_;
  VersionsEnAvance notees_;
};

}  // namespace zarn::synchro

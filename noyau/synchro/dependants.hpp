#pragma once
// The rows that depend on a row a unique-key clash took out here: those its deletion takes with it
// or whose reference it clears, and the changes of such rows applied while it is out. A clash
// deletes with the receive's triggers paused, so nothing of that goes in the journal: were the row
// to come back (a later change of it wins over its removal), the devices that never took it out
// would still hold its dependants as they were, and this one would not. So each is kept, at its
// own clock, under the row (cles_etat.hpp: ecrire_evincee), and written
// again when the row comes back.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"

namespace zarn::synchro {

// A row of a synchronised table whose foreign key points at another: whether deleting that one
// deletes it (otherwise the deletion clears its reference).
struct Dependant {
  std::string table;
  std::int64_t rowid = 0;
  bool cascade = false;
};

// The rows that point at (table, rowid).
Resultat<std::vector<Dependant>> dependants_directs(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                                    std::int64_t rowid);

// What deleting (table, rowid) reaches: the rows that point at it and, below those its deletion takes
// with it, theirs, a few levels down. Each is visited, its parent before it, with that parent and
// its level (0: it points at the row itself); the visit says whether to go below it.
using VisiteDependant = std::function<Resultat<bool>(const Dependant& d, std::string_view table_parent,
                                                     std::int64_t rowid_parent, int niveau)>;
Resultat<void> parcourir_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                                    const VisiteDependant& visiter);

// Before (table, rowid), registered as `uuid`, is deleted by a clash: the current version of each
// row that depends on it (and, below the ones its deletion takes, of theirs, a few levels down),
// kept under it. A row without a readable clock is left out.
Resultat<void> garder_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                                 std::string_view uuid);

// A change applied while its row's parent (table, uuid) is out, kept under it (replacing an older
// one of the same row).
Resultat<void> garder_dependant(Connexion& c, std::string_view table, std::string_view uuid, const Changement& ch);

// (table, uuid) is back: what was kept under it leaves the keeping, and the changes that are still
// their rows' current versions (their registration at the same clock) come back to be written.
Resultat<std::vector<Changement>> reprendre_dependants(Connexion& c, std::string_view table, std::string_view uuid);

// (table, uuid) is deleted for good: what was kept under it goes.
Resultat<void> oublier_dependants(Connexion& c, std::string_view table, std::string_view uuid);

}  // namespace zarn::synchro

#pragma once
// The collection: every row that the triggers marked dirty becomes a change in the outgoing
// journal, stamped with the hybrid clock, and its line is marked clean.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

// One dirty line of synchro_ligne.
struct LigneSale {
  std::int64_t ligne = 0;  // the line's own rowid in synchro_ligne
  std::string table_nom;
  std::string uuid;
  std::optional<std::int64_t> rowid_local;  // none for a tombstone
  std::int64_t modifie_ms = 0;
};

// Journals every dirty line in the order of its change time (then of its creation), each under
// the next clock (estampiller), and writes the last clock back. A live row goes with its columns
// (lire_colonnes, SVG pictures as the cleaner writes them); a tombstone, or a line whose row has
// vanished, as a deletion without columns. A row's earlier unsent entry is replaced, so the
// journal holds at most one unsent entry per row; a new entry's seq lies beyond every store's sent
// mark. A row whose picture the cleaner refuses is not journalled (its earlier unsent entry goes
// too): its line is marked clean and the row listed among the images refusées, which a later
// collection of it as a deletion or with a picture the cleaner takes lists no more. Everything
// runs in one write transaction (a savepoint inside the caller's): a failure journals nothing.
// Gives the number of lines journalled. Erreur::Synchro "appareil inconnu" without a device
// identifier.
Resultat<std::size_t> relever_changements(Connexion& c);

}  // namespace zarn::synchro

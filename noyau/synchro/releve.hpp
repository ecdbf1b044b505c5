#pragma once
// The collection: every row that the triggers marked dirty becomes a change in the outgoing
// journal, stamped with the hybrid clock, and its line is marked clean.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  std::optional<std::string> hlc;       // the line's clock text, none before its first change
  std::optional<std::string> histoire;  // what is known of its history (cles_etat.hpp: lire_histoire)
};

// Journals every dirty line in the order of its change time (then of its creation), each under
// the next clock (estampiller), and writes the last clock back. A row that had a clock names it as
// the change's base (noter_histoires_relevees), with its line's rank when that lies above the
// change's clock; a version taken up again below (a stored clock beyond the bound, below) is
// flagged redatee, and a version a kept text wrote, garde. A live row goes with its columns
// (lire_colonnes, SVG pictures as the cleaner writes them); a tombstone, or a line whose row has
// vanished, as a deletion without columns. A row's earlier unsent entry is replaced, so the
// journal holds at most one unsent entry per row; a new entry's seq lies beyond every store's sent
// mark. A row that had a clock and no unsent entry has that clock noted (noter_horloges_avant):
// what it was before this change. A row whose picture the cleaner refuses is not journalled (its
// earlier unsent entry goes too): its line is marked clean and the row listed among the images
// refusées, which a later collection of it as a deletion or with a picture the cleaner takes lists
// no more. A stored clock beyond the bound (this device's date ran ahead, and is right again) is
// not stamped from: the rows whose version this device stamped then, their clock beyond the bound,
// are collected again as they stand, at clocks of now, and the stored clock goes unless a stamp
// replaces it. Everything runs in one write transaction (a savepoint inside the caller's): a failure
// journals nothing. Gives the number of lines journalled. Erreur::Synchro "appareil inconnu"
// without a device identifier.
Resultat<std::size_t> relever_changements(Connexion& c);

// Writes one journal entry, its text handed to SQLite as it is (a picture's change is large). A
// large one goes without the column's check (json_valid), which would copy it whole: a text of
// this program's own writer, never one read from outside.
void inscrire_au_journal(Connexion& c, std::int64_t seq, const std::string& uuid, const std::string& hlc,
                         const std::string& contenu);

// Journals the deletion of (table, uuid) under a clock of its own rather than this device's next
// one, replacing the row's unsent entry, and leaves its line buried and clean at that clock: a row
// a received change pushed out takes that change's clock, whenever and in whichever lot it is
// applied, so that a later change of the same row, wherever it arrives, still wins over it.
Resultat<void> journaliser_effacement(Connexion& c, std::string_view table, std::string_view uuid,
                                      const std::string& hlc);

}  // namespace zarn::synchro

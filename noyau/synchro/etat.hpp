#pragma once
// The device's own sync state as the engine and the account services share it: the stores' marks
// taken together, whether changes wait for a store, and what a wipe or leaving a store does to it.
// The keys themselves are defined in cles_etat.hpp. Every operation runs on the caller's
// connection and returns SQLite's failures as Erreur::Base.
//
// Two packet stores can serve one database at once, the cloud service and Google Drive. Each
// keeps its own reception position ("curseur:nuage", "curseur:drive") and its own mark of what
// it was handed ("envoye:nuage", "envoye:drive": the journal's seq of the last entry sent to
// it), so that one store never hides changes from the other. A journal entry's `envoye` flag
// says that every store known to this database has it; whether one store has it is the flag or
// that store's mark (non_envoyees.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/non_envoyees.hpp"

namespace zarn::synchro {

// Whether changes made here wait to be sent to the store: a dirty row, or a journal entry not yet
// sent to it; for a store owed the whole state, any registration at all.
Resultat<bool> changements_en_attente(Connexion& c, Voie v);

// The uuid registered for that row of that table, nothing when it has no line.
Resultat<std::optional<std::string>> uuid_de_ligne(Connexion& c, std::string_view table, std::int64_t rowid);

// The same with the line's clock text (empty when it has none).
struct InscriptionLigne {
  std::string uuid;
  std::string hlc;
};
Resultat<std::optional<InscriptionLigne>> inscription_de_ligne(Connexion& c, std::string_view table,
                                                               std::int64_t rowid);

// The greatest seq the journal has used, counting every store's mark and the ranges of changes
// passed on (0 when none): a new entry lies beyond it, even when the entries below it were removed
// since (a reused seq would pass for already sent).
Resultat<std::int64_t> derniere_seq(Connexion& c);

// The smallest mark among the stores that have one: what every known store has been handed.
Resultat<std::optional<std::int64_t>> marque_commune(Connexion& c);
// The largest mark (0 when none): a new journal entry must lie beyond it.
Resultat<std::int64_t> plus_grande_marque(Connexion& c);
// Flags as sent the unsent entries that every known store has (nothing when no store is known).
Resultat<void> actualiser_drapeaux_envoi(Connexion& c);

// After the store's online data was wiped: its mark goes, so that the next push gives it the
// whole current state, every row and deletion with the clock it already has (never the journal's
// older entries, never a fresh clock that would make an old copy win over a newer edit made
// elsewhere), and the store is read again from its beginning. The journal is kept.
Resultat<void> tout_renvoyer(Connexion& c, Voie v);

// When the author leaves a store on this device (or the service ends the sign-in): its position
// and mark are dropped, so the journal no longer waits for it (entries the other store has are
// then flagged sent), and a later return gives it the whole current state.
Resultat<void> oublier_voie(Connexion& c, Voie v);

}  // namespace zarn::synchro

#pragma once
// The device's own sync state (the key/value table synchro_etat) and the accessors that the
// engine and the account services share. Every operation runs on the caller's connection and
// returns SQLite's failures as Erreur::Base.
//
// Two packet stores can serve one database at once, the cloud service and Google Drive. Each
// keeps its own reception position ("curseur:nuage", "curseur:drive") and its own mark of what
// it was handed ("envoye:nuage", "envoye:drive": the journal's seq of the last entry sent to
// it), so that one store never hides changes from the other. A journal entry's `envoye` flag
// says that every store known to this database has it; whether one store has it is the flag or
// that store's mark.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

// The packet store a transport reaches.
enum class Voie : std::uint8_t { Nuage, Drive };

// "nuage" or "drive".
std::string_view nom_voie(Voie v);

// The value of a synchro_etat key, nothing when the key is absent.
Resultat<std::optional<std::string>> lire_etat_synchro(Connexion& c, std::string_view cle);
// Inserts the key or replaces its value.
Resultat<void> ecrire_etat_synchro(Connexion& c, std::string_view cle, std::string_view valeur);

// The device identifier (key "appareil"); Erreur::Synchro "appareil inconnu" when absent.
Resultat<std::string> identifiant_appareil(Connexion& c);

// Whether changes made here wait to be sent to the store: a dirty row, or a journal entry beyond
// its mark that not every store has; for a store with no mark or a whole state under way, any
// registration at all.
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

// The store's reception position: an unsigned decimal (one leading "+" allowed); 0 when absent
// or unreadable.
Resultat<std::uint64_t> lire_curseur(Connexion& c, Voie v);
Resultat<void> ecrire_curseur(Connexion& c, Voie v, std::uint64_t curseur);

// The packets received from a store that reads back over an overlap (TransportPaquets::
// recouvrement): identifiant -> number, kept while the next fetch can meet them again. Key
// "recus:<store>", a JSON object; absent or unreadable counts as empty.
using PaquetsRecus = std::map<std::string, std::uint64_t>;
Resultat<PaquetsRecus> lire_paquets_recus(Connexion& c, Voie v);
Resultat<void> ecrire_paquets_recus(Connexion& c, Voie v, const PaquetsRecus& recus);

// The seq of the last journal entry handed to the store; nothing before its first packet.
Resultat<std::optional<std::int64_t>> lire_marque_envoi(Connexion& c, Voie v);

// A store with no mark (never pushed to from here, left and come back to, wiped) is given the
// whole current state before the journal's entries: every registration with the clock it has
// (envoi.hpp). While that goes on, key "complet:<store>" holds the registration (synchro_ligne's
// rowid) it reached, and the store's mark is already the journal's end when it began, so that the
// changes made meanwhile wait for it in the journal. Nothing when no whole state is under way.
Resultat<std::optional<std::int64_t>> lire_progression_complete(Connexion& c, Voie v);
// Whether the store is owed the whole state: it has no mark, or a whole state is under way.
Resultat<bool> attend_etat_complet(Connexion& c, Voie v);
Resultat<void> ecrire_progression_complete(Connexion& c, Voie v, std::int64_t ligne);
Resultat<void> finir_progression_complete(Connexion& c, Voie v);

// The greatest seq the journal has used, counting every store's mark (0 when none): a new entry
// lies beyond it, even when the entries below it were removed since (a reused seq would pass for
// already sent).
Resultat<std::int64_t> derniere_seq(Connexion& c);

// The engine's own bookkeeping of the marks (the push writes them).
Resultat<void> ecrire_marque_envoi(Connexion& c, Voie v, std::int64_t seq);
// The smallest mark among the stores that have one: what every known store has been handed.
Resultat<std::optional<std::int64_t>> marque_commune(Connexion& c);
// The largest mark (0 when none): a new journal entry must lie beyond it.
Resultat<std::int64_t> plus_grande_marque(Connexion& c);
// Flags as sent the unsent entries that every known store has (nothing when no store is known).
Resultat<void> actualiser_drapeaux_envoi(Connexion& c);

// The row's clock before its unsent local change, as the collection noted it when it journalled
// that change (key "avant:<uuid>"): a received change at or below it is one this device had
// already applied, met again, not an edit made elsewhere at the same time. Nothing when none
// was noted (a row new here).
Resultat<std::optional<std::string>> lire_horloge_avant(Connexion& c, std::string_view uuid);
// Notes it for every row about to be collected that has a clock and no unsent entry.
Resultat<void> noter_horloges_avant(Connexion& c);
// Drops the notes of rows that have no unsent entry any more.
Resultat<void> elaguer_horloges_avant(Connexion& c);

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

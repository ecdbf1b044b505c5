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
// its mark that not every store has.
Resultat<bool> changements_en_attente(Connexion& c, Voie v);

// The uuid registered for that row of that table, nothing when it has no line.
Resultat<std::optional<std::string>> uuid_de_ligne(Connexion& c, std::string_view table, std::int64_t rowid);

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

// The engine's own bookkeeping of the marks (the push writes them).
Resultat<void> ecrire_marque_envoi(Connexion& c, Voie v, std::int64_t seq);
// The smallest mark among the stores that have one: what every known store has been handed.
Resultat<std::optional<std::int64_t>> marque_commune(Connexion& c);
// The largest mark (0 when none): a new journal entry must lie beyond it.
Resultat<std::int64_t> plus_grande_marque(Connexion& c);
// Flags as sent the unsent entries that every known store has (nothing when no store is known).
Resultat<void> actualiser_drapeaux_envoi(Connexion& c);

// After the store's online data was wiped: every live row is marked to go out again (deletions
// already sent are not) and the store is read again from its beginning. The journal is kept.
Resultat<void> tout_renvoyer(Connexion& c, Voie v);

// When the author leaves a store on this device: its position and mark are dropped, so the
// journal no longer waits for it (entries the other store has are then flagged sent).
Resultat<void> oublier_voie(Connexion& c, Voie v);

}  // namespace zarn::synchro

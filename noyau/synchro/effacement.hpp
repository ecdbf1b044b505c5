#pragma once
// Erasing a store's online data loses nothing another device sent there. The erasing device first
// receives and applies everything the store holds (when it can read it), so that its whole state,
// given again to the emptied store, carries the other devices' changes too. Then it leaves a mark
// in the store: a packet of no change. A device that meets another's mark knows the store was
// emptied, and gives it its whole current state again as it does to a store it never used (what
// the store was just found to hold after the mark excepted), so that what it had sent there
// before, and the erasing device could not receive, goes back. Older builds read the mark as an
// empty packet.
//
// The erase is recorded here (the whole state and the mark owed) before the store is asked to
// delete anything: a reply lost on the way back, or a stop in between, can then leave the store
// emptied only with the record made. A record whose delete never happened costs a resend: the
// mark and the whole states go to a store that still holds what they repeat, and every device
// takes them as what it holds already.
#include <cstddef>
#include <functional>
#include <optional>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// The store's own delete of its online data (the cloud's DELETE, every file of the Drive folder).
// Its failure may come after the store did it all or in part.
using SuppressionDistante = std::function<Resultat<void>()>;
// What a store's side forgets with the record, in its transaction (Drive: its copies' marks).
using NoteEffacement = std::function<Resultat<void>(Connexion&)>;

// The whole erase through the store's transport, in this order: what the store holds received
// (when `cle` reads it), the erase recorded with `aussi` (noter_effacement), the store's delete,
// the mark posted (when `cle` seals it; a failure there is logged and leaves the mark owed to the
// next push). The first failure of the first three comes back; from the record on, the erase
// stays recorded whatever follows, and a new erase does it all again.
Resultat<void> effacer_magasin(Connexion& c, const std::optional<CleCompte>& cle, TransportPaquets& transport,
                               std::size_t lot, const SuppressionDistante& supprimer, const NoteEffacement& aussi = {});

// Before the store is erased: everything it holds, received and applied (in lots of `lot`). What it
// holds but cannot be read (sealed under another key, damaged) is no reason to keep it: that is
// logged and the erase goes on; any other failure (the store out of reach, the database) is given
// back, and the store must not be erased then.
Resultat<void> recevoir_avant_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot);

// The erase recorded: tout_renvoyer, the mark owed to the store (kept until the store accepted
// it) and `aussi`, in one write transaction.
Resultat<void> noter_effacement(Connexion& c, Voie v, const NoteEffacement& aussi = {});

// Posts the mark owed to the store, if any; it is owed no more once the store accepted it.
Resultat<void> envoyer_marque_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport);

// Another device's mark met in the store: this device's mark there goes (the whole current state is
// owed to it); its position stays, past the mark.
Resultat<void> magasin_efface_ailleurs(Connexion& c, Voie v);

}  // namespace zarn::synchro

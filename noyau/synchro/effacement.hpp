#pragma once
// Erasing a store's online data loses nothing another device sent there. The erasing device first
// receives and applies everything the store holds (when it can read it), so that its whole state,
// given again to the emptied store, carries the other devices' changes too. Then it leaves a mark
// in the store: a packet of no change. A device that meets another's mark knows the store was
// emptied, and gives it its whole current state again as it does to a store it never used (what
// the store was just found to hold after the mark excepted), so that what it had sent there
// before, and the erasing device could not receive, goes back. Older builds read the mark as an
// empty packet.
#include <cstddef>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// Before the store is erased: everything it holds, received and applied (in lots of `lot`). What it
// holds but cannot be read (sealed under another key, damaged) is no reason to keep it: that is
// logged and the erase goes on; any other failure (the store out of reach, the database) is given
// back, and the store must not be erased then.
Resultat<void> recevoir_avant_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot);

// After the store's data was erased: tout_renvoyer, and the mark owed to it (kept until the store
// accepted it), in one write transaction.
Resultat<void> noter_effacement(Connexion& c, Voie v);

// Posts the mark owed to the store, if any; it is owed no more once the store accepted it.
Resultat<void> envoyer_marque_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport);

// Another device's mark met in the store: this device's mark there goes (the whole current state is
// owed to it); its position stays, past the mark.
Resultat<void> magasin_efface_ailleurs(Connexion& c, Voie v);

}  // namespace zarn::synchro

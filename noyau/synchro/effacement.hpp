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
//
// An erase is done only once the store holds its mark: until then the other devices do not know
// the store was emptied, and give it only what they change afterwards. A mark that does not go
// after the delete leaves the erase unfinished (EffacementInacheve): the author stays signed in,
// and the next run posts the mark and only then ends the erase with the sign-out
// (terminer_effacement), rather than filling the store again. The store's delete cannot keep what
// comes after a mark posted first (the cloud deletes all of the account's packets), so the mark
// always follows it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/transport.hpp"

namespace zarn::synchro {

// Why an erase is refused on a device without the account's key, and what to do, as the log
// says it; the code the account routes record for it.
inline constexpr std::string_view CODE_EFFACEMENT_SANS_CLE = "effacement_sans_cle";
inline constexpr std::string_view EFFACEMENT_SANS_CLE_TEXTE =
    "effacement en ligne refusé : donnez d'abord sur cet appareil la clé du compte (ses 12 mots de "
    "secours), pour que ce que les autres appareils ont envoyé soit reçu avant que le magasin soit vidé";

// The store's own delete of its online data (the cloud's DELETE, every file of the Drive folder).
// Its failure may come after the store did it all or in part.
using SuppressionDistante = std::function<Resultat<void>()>;
// What a store's side forgets with the record, in its transaction (Drive: its copies' marks).
using NoteEffacement = std::function<Resultat<void>(Connexion&)>;

// The whole erase through the store's transport, in this order: what the store holds received and
// applied, the erase recorded with `aussi` (noter_effacement; the mark owed to the transport's
// account), the store's delete, the sign-out owed, the mark posted. The first
// failure comes back: before the record, nothing changed; the delete's without an answer (the
// store may have emptied itself) as Erreur::Synchro EffacementIncertain, any other delete's as it
// came; the mark's as EffacementInacheve (the store emptied, the mark and the sign-out owed). From
// the record on, the erase stays recorded whatever follows, and a new erase does it all again.
// Only with the account's key: a device that cannot read the store would empty it of what the
// others sent, and the mark could not be sealed.
Resultat<void> effacer_magasin(Connexion& c, const CleCompte& cle, TransportPaquets& transport, std::size_t lot,
                               const SuppressionDistante& supprimer, const NoteEffacement& aussi = {});

// Before the store is erased: everything it holds, received and applied (in lots of `lot`). What it
// holds but cannot be read (sealed under another key, damaged) is no reason to keep it: that is
// logged and the erase goes on; any other failure (the store out of reach, the database) is given
// back, and the store must not be erased then.
Resultat<void> recevoir_avant_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot);

// The erase recorded: tout_renvoyer, the mark owed to the store for `compte` (kept until the store
// accepted it) and `aussi`, in one write transaction.
Resultat<void> noter_effacement(Connexion& c, Voie v, const NoteEffacement& aussi = {}, std::string_view compte = {});

// Posts the mark owed to the store, if any; it is owed no more once the store accepted it. A mark
// owed to another account than the transport's (both known) stays owed and goes nowhere: that
// account's devices would give their whole state again for nothing, and its own store would never
// learn it was erased.
Resultat<void> envoyer_marque_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport);

// An erase left unfinished (its mark not posted after the delete): the mark posted now. True when
// an erase ended so: the caller signs the author out and runs nothing else with the store. False
// when no erase waits on its mark in this account's store. The mark's failure comes back as
// EffacementInacheve (a refused session as it came, so that its sign-in is forgotten).
Resultat<bool> terminer_effacement(Connexion& c, const CleCompte& cle, TransportPaquets& transport);

// The author signed out, or in again: an unfinished erase no longer ends with a sign-out (its mark
// still goes with the next push).
Resultat<void> renoncer_sortie_effacement(Connexion& c, Voie v);

// Another device's mark met in the store: this device's mark there goes (the whole current state is
// owed to it); its position stays, past the mark.
Resultat<void> magasin_efface_ailleurs(Connexion& c, Voie v);

}  // namespace zarn::synchro

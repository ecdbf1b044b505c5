#pragma once
// What the account routes do besides signing in, the key and the sync: the service address,
// sign-out, and erasing the account's data on the service.
#include <string_view>

#include "noyau/base/base.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/source_base.hpp"
#include "serveur/compte/etat.hpp"

namespace zarn::compte {

// Trimmed, trailing '/' removed; empty takes the account off any service. An invalid address
// records "adresse_invalide" and changes nothing else; a new one forgets the tokens and the
// account's record, and the database forgets the previous service's position and mark first:
// when it cannot (another program holds it), nothing changes and its failure comes back.
Resultat<void> changer_adresse(EtatCompte& etat, const BasePartagee& base, std::string_view adresse);

// Forgets the tokens, tells the service (its answer is ignored), clears the e-mail, the last sync,
// the pending sign-in and the error; the database forgets the service's position and mark first,
// so that the journal no longer waits for it: when it cannot, the author stays signed in and its
// failure comes back. The address and the key stay.
Resultat<void> deconnecter_compte(EtatCompte& etat, const BasePartagee& base);
Resultat<void> deconnecter_compte(EtatCompte& etat, const SourceBase& source);

// The service ended the sign-in (code_erreur_compte): this device leaves the service's store as the
// author's sign-out does. The request stays until the database took it (another program may hold
// it): every run, the loop and erasing online ask again.
void oublier_service_refuse(EtatCompte& etat, const SourceBase& source);

// Receives what the service's store holds, marks every synced row to go out again, deletes the
// account's packets there and leaves the mark that tells the other devices (effacement.hpp), then
// signs out; the code of the first failure, recorded. Refused without the account's key in the
// vault ("effacement_sans_cle"). The erase is recorded before the service deletes anything: a
// failure after that leaves the author signed in with the erase still owed (effacer_magasin); a
// delete without an answer says the store may have been emptied ("effacement_incertain"), a mark
// that did not follow the delete that the erase waits for it ("effacement_inacheve": the next run
// posts it and signs out). Not while a run goes ("deja_en_cours").
void effacer_en_ligne(EtatCompte& etat, const SourceBase& source);

}  // namespace zarn::compte

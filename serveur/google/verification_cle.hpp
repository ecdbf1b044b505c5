#pragma once
// Makes sure, before any Drive work that reads or writes sealed data, that this device holds the
// account's key: the key of the vault entry google-cle, checked against the key witness on Drive.
// The first device of an account (an empty Drive folder) makes the key and its witness; a key that
// another client left on Drive as a plain phrase file is taken over, then that file is deleted.
#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/google/client_drive.hpp"
#include "serveur/google/etat.hpp"

namespace zarn::google {

// The account key, or Erreur::Synchro "cle_absente", "cle_differente", "coffre", "clé illisible"
// (a plain key file that is no phrase); Drive failures pass through. Nothing is undone on failure,
// and the vault is written only once every check passed.
//
// `entree`: a key the author is entering. It stands for the vault's key and is written to the
// vault only when it passes, so a wrong phrase never replaces the key this device holds.
Resultat<synchro::CleCompte> verifier_cle_google(const EtatGoogle& etat, ClientDrive& client,
                                                 const synchro::CleCompte* entree = nullptr);

}  // namespace zarn::google

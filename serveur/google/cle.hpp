#pragma once
// The Google transport's account key, in the vault entry google-cle as its 12 words: read (words
// and QR drawing) to carry it to another device, entered (words or QR text) on a device that joins
// the account. An entered key is checked against the key witness on Drive before it is stored.
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "noyau/synchro/cle.hpp"
#include "serveur/communs/qr_cle.hpp"
#include "serveur/communs/source_base.hpp"
#include "serveur/google/etat.hpp"

namespace zarn::google {

// Introuvable when the vault holds no readable key.
Resultat<CleAffichee> lire_cle_google(const EtatGoogle& etat);

// The 12 words (any white space between them), else the QR text form.
std::optional<synchro::CleCompte> cle_depuis_texte(std::string_view texte);

// Records "interne", "coffre", or the code of a key check that failed for another reason than the
// key (the key is then not stored); on success clears the error and starts a sync run. Signed out,
// nothing can be checked: the key is stored and the run reports the sign-in missing.
// A refusal of the words typed ("phrase_invalide": they make no key; "cle_differente": the key is
// not the Drive's) belongs to that attempt: it is given back, not recorded, so the state goes on
// saying what to do.
std::optional<std::string> entrer_cle_google(EtatGoogle& etat, const SourceBase& source, std::string_view texte);

// Where an accepted key starts its sync run, without waiting for it.
void lancer_synchro_apres_cle(EtatGoogle& etat, const SourceBase& source);

}  // namespace zarn::google

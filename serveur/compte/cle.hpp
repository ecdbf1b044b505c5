#pragma once
// The account key in the vault entry "cle" as its 12 words: read to copy it to another device,
// entered on a device that joins the account. Only the words are accepted here.
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "serveur/communs/qr_cle.hpp"
#include "serveur/compte/etat.hpp"

namespace zarn::compte {

// Introuvable when the vault holds no readable key.
Resultat<CleAffichee> lire_cle_compte(EtatCompte& etat);

// Stores the phrase as written again from the key and wakes the loop; records "interne" or
// "coffre", or clears the error. Words that make no key are that attempt's refusal: given back as
// "phrase_invalide", not recorded, so the state goes on saying what to do.
std::optional<std::string> entrer_cle_compte(EtatCompte& etat, std::string_view phrase);

}  // namespace zarn::compte

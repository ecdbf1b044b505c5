#pragma once
// Signing in to the cloud account in the author's browser: a one-time verifier, the service's
// sign-in page opened with its challenge and the local return address, and the return that
// exchanges the ticket and the verifier for the account's token pair.
#include <optional>
#include <string>
#include <string_view>

#include "serveur/communs/source_base.hpp"
#include "serveur/compte/etat.hpp"

namespace zarn::compte {

// Longest ticket exchanged.
inline constexpr std::size_t TAILLE_TICKET_MAX = 511;

// "http://127.0.0.1:<port>/api/compte/retour"
std::string adresse_retour_compte(const EtatCompte& etat);

// Makes the verifier and the link, keeps them as the pending sign-in (replacing any other) and
// opens the link; records "adresse_absente" or "interne", or clears the error.
void demarrer_connexion_compte(EtatCompte& etat);

// The browser's return: true when the tokens were stored. Without a pending sign-in nothing
// changes. A return that does not complete (an error, no usable ticket, a ticket the service
// refuses) keeps the pending sign-in, its code in the status: the route needs no session, so any
// page could otherwise use it up. Returns coming together make one exchange: the first takes the
// pending sign-in out, and puts it back when its ticket is refused and no newer sign-in started;
// the others wait for that outcome (true when it signed in), then go on with what is pending. A
// sign-in is the author coming back: an erase that waited on its mark no longer ends with a
// sign-out (its mark still goes first).
bool terminer_connexion_compte(EtatCompte& etat, const SourceBase& source, const std::optional<std::string>& ticket,
                               const std::optional<std::string>& erreur);

}  // namespace zarn::compte

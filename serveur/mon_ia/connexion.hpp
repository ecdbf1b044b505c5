#pragma once
// Linking the marketplace account: PKCE sign-in in the browser, return to the local server,
// key exchange, key stored in the vault.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "serveur/http/reponse.hpp"
#include "serveur/ia/etat_mon_ia.hpp"

namespace zarn {

// Prepares an attempt and opens the sign-in link; the link, or the error code "interne".
struct DebutConnexion {
  std::optional<std::string> lien;
  std::optional<std::string> erreur;
};
DebutConnexion commencer_connexion_ia(const EtatMonIa& etat);

enum class IssueRetour { Reussi, Inattendue, Echouee, HorsLigne, Coffre };
std::string_view code_issue_retour(IssueRetour issue);

// The return of the sign-in: everything but the page. A return with a `state` other than the
// attempt's is refused without any request; one without `state` is exchanged like the attempt's,
// and leaves the attempt pending when the marketplace refuses its code (any page can send one). A
// return that comes while another's exchange is in flight waits for its outcome: Reussi when that
// one signed in and nothing is pending any more.
IssueRetour retour_connexion_ia(const EtatMonIa& etat, const std::optional<std::string>& code,
                                const std::optional<std::string>& state);

// Starts an attempt and notes its outcome code in the account's `erreur` (cleared on success).
void demander_connexion_ia(const EtatMonIa& etat);

}  // namespace zarn

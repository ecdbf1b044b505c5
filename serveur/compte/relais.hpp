#pragma once
// The agent's chat through the cloud account's relay: one authorised POST /agent per call, made
// with a copy of the account's client (so a sync run or another account exchange going on does not
// hold it up), the remaining credits stored in the account state.
#include <string>
#include <vector>

#include "serveur/compte/etat.hpp"
#include "serveur/ia/discussion.hpp"

namespace zarn::compte {

// The blocking exchange: the reply text as received, or CleAgent (no account, refused, relay not
// set up), QuotaAtteint (402), Agent "relais injoignable", "relais <status> : <erreur>" or
// "réponse vide". A session the service refuses (its renewal refused, a 401 after it, a 403 "jeton
// refusé") signs the author out with "session_expiree" and gives CleAgent.
Resultat<std::string> relais_agent(EtatCompte& etat, TailleModele taille, const std::vector<MessageIa>& messages);

// The relay as a chat object, which the chat routing picks when the account is the route; it is
// available while the account is signed in.
class DiscussionRelais final : public Discussion {
 public:
  explicit DiscussionRelais(EtatComptePartage etat) : etat_(std::move(etat)) {}
  Resultat<std::string> discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                      std::string_view langue, const OptionsAppel& options) const override;
  bool disponible() const override;

 private:
  EtatComptePartage etat_;
};

}  // namespace zarn::compte

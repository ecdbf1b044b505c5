#pragma once
// The agent's tools as the action runner calls them: catalogue commands, tools by name, and the
// target of a removal resolved when it is proposed.
#include "serveur/outils_agent/outils.hpp"

namespace zarn::commandes {

class OutilsCommandes final : public agent::OutilsAgent {
 public:
  Resultat<agent::IssueAction> executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                                 const json::Json& action, const agent::EndroitAction& endroit,
                                                 const std::optional<std::string>& demande) const override;
  Resultat<agent::IssueAction> executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                              const agent::EndroitAction& endroit) const override;
  Resultat<agent::IssueCible> resoudre_cible(Connexion& c, std::int64_t manga_id, const CommandeAgent* commande,
                                             const json::Json& action,
                                             const agent::EndroitAction& endroit) const override;
};

}  // namespace zarn::commandes

#pragma once
// The action runner: every action of an exchange, whatever its source (the model, the local
// parser, a picked choice, a confirmation, a direct command), is recorded as a row the author
// sees, turned into a proposal when it destroys something and the request is not confirmed, or
// run through the tools under the undo journal, and its outcome or refusal written on the row.
// The caller holds the connection (avec_base) for the whole call; no transaction is opened
// around an action, only the undo is one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/choix.hpp"
#include "serveur/outils_agent/ecrans.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"

namespace zarn::agent {

// What the request gives every action of the run.
struct ContexteActions {
  std::string ecran;                    // the interface route of the request, may be empty
  std::optional<std::string> demande;   // the author's words, for the catalogue commands
  bool confirme = false;                // destructive actions run at once
  const OutilsAgent* outils = nullptr;  // the tools; none refuses every action
  // The author picked this command himself (the palette): only then may it switch direct mode
  // on. From anywhere else (the model, the local parser, a choice) that action is dropped.
  bool de_l_auteur = false;
};

struct LotActions {
  std::vector<std::int64_t> ids;  // every action row written, in order
  std::vector<ChoixAgent> choix;  // the alternatives the tools offered
  std::optional<std::string> aller;
  std::optional<std::string> question;
  // The failure the run stopped on before its last action: the rows written before it stay here
  // (the exchange keeps them, undoable), the row it stopped on says why, later actions got none.
  std::optional<Erreur> arret;
};

// At most this many action rows for one exchange, however many passes.
inline constexpr std::size_t ACTIONS_PAR_ECHANGE = 40;

// Every action is handed on with its texts (keys and values, at any depth) free of control
// characters but tab and line feed, without a resolved target (only the runner's proposals set
// one) and with the request's route as its screen.
// `premier_rang` is the number of rows this exchange already wrote. Fails only when not even the
// first row could be written; a later failure of the runner's own writes stops the run (`arret`).
Resultat<LotActions> executer_actions(Connexion& c, std::int64_t manga_id, const std::vector<json::Json>& actions,
                                      const EndroitAction& endroit, std::size_t premier_rang,
                                      const ContexteActions& contexte);

// One action through the catalogue command or the tool of its name; a tool the executor does not
// know is answered with the nearest catalogue commands. An SQL failure of a tool is its Erreur.
Resultat<IssueAction> executer_action(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                      const EndroitAction& endroit, const ContexteActions& contexte);

// executer_action with the journal open for that action row; an Erreur here (of the tool or of
// the journal) means the action is to be refused with its message.
Resultat<IssueAction> executer_sous_journal(Connexion& c, std::int64_t manga_id, std::int64_t action_id,
                                            const json::Json& action, const EndroitAction& endroit,
                                            const ContexteActions& contexte);

// Writes a tool's outcome on its row.
Resultat<void> noter_issue(Connexion& c, std::int64_t action_id, const ResultatAction& resultat);

// The one-line summary of a set of actions, the agent's answer when it has nothing else to say.
Resultat<std::string> bilan_actions(Connexion& c, const std::vector<std::int64_t>& ids);
// bilan_actions of a run's rows followed, when the run stopped, by the sentence of its failure
// unless a row already says it.
Resultat<std::string> bilan_du_lot(Connexion& c, const LotActions& lot);

// The catalogue entry of exactly that name.
const CommandeAgent* commande_du_catalogue(std::string_view nom);

}  // namespace zarn::agent

#pragma once
// What the action runner asks of the agent's tools, and what they answer. The tool executor
// implements OutilsAgent; the runner calls it on the locked connection while the undo journal
// records every row change, so a tool writes through that connection only and opens no
// transaction of its own beyond PointDeReprise.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/commandes/commande.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"
#include "types/place.hpp"

namespace zarn {

namespace agent {
// The state of an agent action as the thread shows it; the tools give one of these too.
enum class EtatAction : std::uint8_t { fait, annule, refuse, propose, navigation, a_confirmer, info };
}  // namespace agent

template <>
struct TableCles<agent::EtatAction> {
  static constexpr std::string_view nom = "etat_action";
  static constexpr std::array<std::string_view, 7> cles{"fait",       "annule",      "refuse", "propose",
                                                        "navigation", "a_confirmer", "info"};
};

namespace agent {

// Where the actions apply: the sheet on screen and the story level pointed at.
struct EndroitAction {
  std::optional<std::int64_t> fiche;
  std::optional<Place> place;
};

// A tool that did its work.
struct ResultatAction {
  std::string nom;
  std::optional<std::string> ou;
  std::optional<std::string> note;
  std::optional<std::string> lien;
  EtatAction etat = EtatAction::fait;
  std::optional<std::string> aller;  // a route the interface opens at once
};

// One way out of a tool's question: its label and the action that carries it out.
struct AlternativeAction {
  std::string libelle;
  json::Json action;
};

struct IssueReussie {
  ResultatAction resultat;
};
struct IssueRefus {
  std::string texte;  // for the author
};
struct IssueQuestion {
  std::string question;
  std::vector<AlternativeAction> alternatives;
};
using IssueAction = std::variant<IssueReussie, IssueRefus, IssueQuestion>;

// The element a destructive action would remove, found when the proposal is made, so that the
// author's yes acts on exactly what was shown.
struct CibleAction {
  std::string genre;                // the kind of element, as the tools name it ("chapitre", "fiche"...)
  std::int64_t id = 0;              // its row id
  std::string libelle;              // what the author is shown
  std::optional<std::string> note;  // how the words were matched, when not exactly
};
using IssueCible = std::variant<CibleAction, IssueRefus, IssueQuestion>;

// The key under which a proposal keeps its resolved target. The runner removes it from every
// action it is handed and sets it only on a proposal it stored itself, so a tool that finds it
// may trust it: act on that element of that manga alone, and refuse when it is gone.
inline constexpr std::string_view CLE_CIBLE = "_cible";

class OutilsAgent {
 public:
  virtual ~OutilsAgent() = default;

  // A command of the catalogue, run with the action's arguments and the author's request.
  virtual Resultat<IssueAction> executer_creation(Connexion& c, std::int64_t manga_id, const CommandeAgent& commande,
                                                  const json::Json& action, const EndroitAction& endroit,
                                                  const std::optional<std::string>& demande) const = 0;

  // Any other tool name. An empty name is refused with "Action sans outil.", an unknown one
  // with a sentence that begins "Je n'ai pas d'outil" (the runner replaces it with the nearest
  // commands).
  virtual Resultat<IssueAction> executer_outil(Connexion& c, std::int64_t manga_id, const json::Json& action,
                                               const EndroitAction& endroit) const = 0;

  // The element a destructive action names, resolved now and changing nothing. A deletion
  // never takes the only element of a kind, nor a match that is not exact, without saying so
  // in the note. `commande` is the catalogue entry when the tool name is one.
  virtual Resultat<IssueCible> resoudre_cible(Connexion& c, std::int64_t manga_id, const CommandeAgent* commande,
                                              const json::Json& action, const EndroitAction& endroit) const = 0;
};

using OutilsAgentPartages = std::shared_ptr<const OutilsAgent>;

}  // namespace agent
}  // namespace zarn

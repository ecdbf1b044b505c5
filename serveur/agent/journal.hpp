#pragma once
// The undo journal: while an action runs, temporary triggers on every project table write, for
// each row change, one SQL statement that reverses it into agent_annule. Undoing replays those
// statements, newest first, in one transaction.
//
// The replay trusts nothing it reads back: each stored statement is prepared alone (any text
// after it is refused) under an authorizer that allows only INSERT, UPDATE and DELETE on the
// project's own tables, with the connection in defensive mode. The sync bookkeeping and the
// agent's own tables are never journalled, so the sync triggers see an undo as ordinary changes.
// A reversal guards on the row as the action left it: an undo that would delete or overwrite a
// row changed since (by the author or another action), or take rows that depend on it along, is
// refused and changes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::agent {

inline constexpr std::string_view PHRASE_DEPENDANCES =
    "Je ne peux pas annuler : d'autres éléments en dépendent maintenant.";

// The tables the journal covers on this connection, by name.
Resultat<std::vector<std::string>> tables_journalisees(Connexion& c);

// Creates the temporary table and triggers once per connection; a later call does nothing.
Resultat<void> preparer_journal(Connexion& c);

// The journal open for one action, from ouvrir to fermer; the destructor empties it on every
// other way out, so no later change is ever put on that action's account.
class JournalAction {
 public:
  explicit JournalAction(Connexion& c) : c_(c) {}
  ~JournalAction();
  JournalAction(const JournalAction&) = delete;
  JournalAction& operator=(const JournalAction&) = delete;

  // Sets the journal up if needed, empties it, then records changes for this action.
  Resultat<void> ouvrir(std::int64_t action_id);
  Resultat<void> fermer();

 private:
  Connexion& c_;
  bool ouvert_ = false;
};

// Reverses the journalled changes of the actions, in the order given, each newest change first,
// in one transaction whose foreign keys are checked at the commit. Refuse PHRASE_DEPENDANCES when
// the commit breaks a foreign key or a reversal meets a row changed since; Base when a stored
// statement is not one allowed statement or fails, or the commit fails for any other reason.
Resultat<void> annuler_actions(Connexion& c, const std::vector<std::int64_t>& ids);

}  // namespace zarn::agent

/*
 * Applies the author's decision on stored actions and answers with the refreshed thread. A
 * proposal waiting for confirmation has a row of genre 'a_confirmer' in agent_action_plus that
 * holds the action as JSON; accepting replays it under the undo journal, dropping it only marks it
 * cancelled. Undoing gathers the actions concerned, latest first, reverts them, then marks them
 * 'annule'. An undo aimed at a proposal still waiting is handed over to the dropping path.
 */
#include "serveur/agent/decisions.hpp"

#include <optional>
#include <string>
#include <vector>

#include "noyau/base/ligne.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/outils_agent/arguments.hpp"

namespace zarn::agent {

namespace {

// Ends a confirmation that did not succeed: what the run had journalled is undone first, then the
// row becomes 'refuse' with the reason as its note. The caller gets the thread and not an error,
// so the author reads the failure on the action itself.
Resultat<VueFil> refuser_confirmation(Connexion& c, std::int64_t manga_id, std::int64_t action_id,
                                      const std::string& message) {
  TRY(annuler_actions(c, {action_id}));
  auto& st = c.preparer("UPDATE agent_action SET note = ?1, etat = 'refuse' WHERE id = ?2");
  st.bind(1, message);
  st.bind(2, action_id);
  st.exec();
  return lire_fil(c, manga_id);
}

void marquer_annulee(Connexion& c, std::int64_t action_id) {
  auto& st = c.preparer("UPDATE agent_action SET etat = 'annule' WHERE id = ?1");
  st.bind(1, action_id);
  st.exec();
}

}  // namespace

Resultat<VueFil> trancher_proposition(Connexion& c, std::int64_t manga_id, std::int64_t action_id, bool accepter,
                                      const OutilsAgent* outils) {
  std::string donnees;
  {
    // The join ties the action to its manga, so an id belonging to another manga finds no row and
    // gets the same refusal as an action with nothing to confirm.
    auto& st = c.preparer(
        "SELECT p.donnees FROM agent_action_plus p JOIN agent_action a ON a.id = p.action_id\n"
        "             WHERE p.action_id = ?1 AND a.manga_id = ?2 AND p.genre = 'a_confirmer'");
    const RemiseAZero raz(st);
    st.bind(1, action_id);
    st.bind(2, manga_id);
    if (!st.executeStep()) return Echec(Erreur::refuse("Rien à confirmer ici."));
    donnees = TRY(lire_ligne_seule<std::string>(st));
  }
  {
    // The waiting row goes before either answer is carried out, so a second decision on the same
    // action finds nothing to confirm. The JSON was copied into `donnees` above, because this
    // delete removes its only source here.
    auto& st = c.preparer("DELETE FROM agent_action_plus WHERE action_id = ?1");
    st.bind(1, action_id);
    st.exec();
  }
  if (!accepter) {
    marquer_annulee(c, action_id);
    return lire_fil(c, manga_id);
  }
  const json::Json action = json::lire(donnees).value_or(json::Json());
  ContexteActions contexte;
  contexte.ecran = argument_texte(action, {"_ecran"}).value_or(std::string());
  contexte.confirme = true;
  contexte.outils = outils;
  auto issue = executer_sous_journal(c, manga_id, action_id, action, EndroitAction{}, contexte);
  if (!issue) return refuser_confirmation(c, manga_id, action_id, message_erreur(issue.error()).message);
  if (auto* reussie = std::get_if<IssueReussie>(&*issue)) {
    TRY(noter_issue(c, action_id, reussie->resultat));
    return lire_fil(c, manga_id);
  }
  if (auto* refus = std::get_if<IssueRefus>(&*issue)) return refuser_confirmation(c, manga_id, action_id, refus->texte);
  // A tool that answers with a question cannot be followed up from here, so the confirmation ends
  // as a refusal whose note is the text of that question.
  return refuser_confirmation(c, manga_id, action_id, std::get<IssueQuestion>(*issue).question);
}

Resultat<VueFil> defaire_action(Connexion& c, std::int64_t manga_id, std::int64_t action_id, bool tout) {
  std::optional<std::int64_t> discussion;
  std::int64_t rang = 0;
  std::string etat;
  bool journal_restant = false;
  {
    auto& st = c.preparer(
        "SELECT discussion_id, rang, etat, EXISTS (SELECT 1 FROM agent_annule WHERE action_id = ?1)\n"
        "             FROM agent_action WHERE id = ?1 AND manga_id = ?2");
    const RemiseAZero raz(st);
    st.bind(1, action_id);
    st.bind(2, manga_id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    std::tie(discussion, rang, etat, journal_restant) = TRY(lire_ligne<EntierNul, std::int64_t, std::string, bool>(st));
  }
  // A waiting proposal is dropped whatever `tout` says, and nothing else of its exchange is
  // touched. No tools are needed, since the refusing path returns before using them.
  if (ligne_existe(c, "SELECT 1 FROM agent_action_plus WHERE action_id = ?1 AND genre = 'a_confirmer'", action_id))
    return trancher_proposition(c, manga_id, action_id, false, nullptr);
  // A refused row that still has journal rows was stopped half-way (the process died during its
  // run): its changes stay undoable.
  const bool defaisable = etat == "fait" || etat == "propose" || (etat == "refuse" && journal_restant);
  // With `tout` the action only serves to find its exchange, so its own state does not matter. An
  // action already cancelled can still lead to others that remain to be undone.
  if (!tout && !defaisable) return Echec(Erreur::refuse("Rien à annuler ici."));
  std::vector<std::int64_t> liste;
  // An action attached to no discussion has no exchange around it, so it is undone alone, even
  // with `tout`.
  if (!discussion) {
    liste.push_back(action_id);
  } else {
    auto& st = c.preparer(
        "SELECT id FROM agent_action a WHERE discussion_id = ?1 AND rang >= ?2\n"
        "                 AND (etat IN ('fait', 'propose')\n"
        "                      OR (etat = 'refuse' AND EXISTS (SELECT 1 FROM agent_annule j WHERE j.action_id = "
        "a.id)))\n"
        "             ORDER BY rang DESC, id DESC");
    const RemiseAZero raz(st);
    st.bind(1, *discussion);
    // For done actions of ranks 0, 1 and 2, undoing rank 1 lists 2 then 1; with `tout` the bound
    // drops to 0 and the list is 2, 1, 0. Later changes come first because they may rest on
    // earlier ones.
    st.bind(2, tout ? std::int64_t{0} : rang);
    while (st.executeStep()) liste.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  }
  TRY(annuler_actions(c, liste));
  // Rows are marked only once the undo has succeeded; a failure above returns first and leaves
  // their states as they were.
  for (std::int64_t id : liste) marquer_annulee(c, id);
  return lire_fil(c, manga_id);
}

}  // namespace zarn::agent

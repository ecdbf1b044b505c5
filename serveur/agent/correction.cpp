/*
 * Reads the refused rows among a run's actions, decides whether a correction is worth running,
 * then runs it and clears the rows it replaces. The rows are read first because the decision and
 * the cleanup both work on that list.
 */
#include "serveur/agent/correction.hpp"

#include "noyau/base/ligne.hpp"

namespace zarn::agent {

Resultat<std::vector<ActionRefusee>> lire_refus(Connexion& c, const std::vector<std::int64_t>& ids) {
  std::vector<ActionRefusee> refus;
  for (std::int64_t id : ids) {
    auto& st = c.preparer("SELECT outil, COALESCE(note, '') FROM agent_action WHERE id = ?1 AND etat = 'refuse'");
    const RemiseAZero raz(st);
    st.bind(1, id);
    // An id whose row is gone or no longer refused is skipped, so the result can be shorter than
    // `ids`: three ids with one refusal give one entry.
    if (!st.executeStep()) continue;
    ActionRefusee r;
    r.id = id;
    auto [outil, note] = TRY(lire_ligne<std::string, std::string>(st));
    r.outil = std::move(outil);
    r.note = std::move(note);
    refus.push_back(std::move(r));
  }
  return refus;
}

bool correction_utile(const LotActions& premier, const std::vector<ActionRefusee>& refus) {
  return !refus.empty() && premier.choix.empty() && premier.ids.size() < ACTIONS_PAR_ECHANGE && !premier.arret;
}

Resultat<LotActions> corriger_actions_refusees(Connexion& c, std::int64_t manga_id,
                                               const std::vector<ActionRefusee>& refus,
                                               const std::vector<json::Json>& actions, std::size_t deja_menees,
                                               const EndroitAction& endroit, const ContexteActions& contexte) {
  LotActions lot = TRY(executer_actions(c, manga_id, actions, endroit, deja_menees, contexte));
  // Returning before the deletes keeps the first refusals on record when the correction produced
  // nothing to take their place.
  if (lot.ids.empty()) return lot;
  for (const auto& r : refus) {
    auto& journal = c.preparer("DELETE FROM agent_annule WHERE action_id = ?1");
    journal.bind(1, r.id);
    journal.exec();
    auto& action = c.preparer("DELETE FROM agent_action WHERE id = ?1 AND etat = 'refuse'");
    action.bind(1, r.id);
    action.exec();
  }
  return lot;
}

}  // namespace zarn::agent

/*
 * Checks a stored choice, marks it taken, runs its actions through the action runner and files the
 * summary as a new exchange, then returns the thread read again.
 */
#include "serveur/agent/choix_pris.hpp"

#include "noyau/base/ligne.hpp"
#include "serveur/agent/actions.hpp"
#include "serveur/communs/discussions_agent.hpp"

namespace zarn::agent {

Resultat<VueFil> prendre_choix(Connexion& c, std::int64_t manga_id, std::int64_t discussion_id, std::uint64_t rang,
                               const OutilsAgent* outils) {
  std::string texte;
  {
    auto& st = c.preparer(
        "SELECT ch.choix, ch.pris FROM agent_choix ch JOIN discussion d ON d.id = ch.discussion_id\n"
        "             WHERE ch.discussion_id = ?1 AND d.manga_id = ?2");
    const RemiseAZero raz(st);
    st.bind(1, discussion_id);
    st.bind(2, manga_id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    std::int64_t pris = 0;
    std::tie(texte, pris) = TRY(lire_ligne<std::string, std::int64_t>(st));
    // `pris` holds the position already picked; a negative value means that none was.
    if (pris >= 0) return Echec(Erreur::refuse("Ce choix est déjà fait."));
  }
  auto liste = lire_choix(texte);
  // `rang` is unsigned, so one comparison covers the range: with 3 choices, 0 to 2 pass and 3 is
  // not found.
  if (!liste || rang >= liste->size()) return Echec(Erreur::introuvable());
  const ChoixAgent choix = (*liste)[rang];
  {
    // Marked before the actions run, so that a second press meets the test on `pris` instead of
    // running them again.
    auto& st = c.preparer("UPDATE agent_choix SET pris = ?1 WHERE discussion_id = ?2");
    st.bind(1, static_cast<std::int64_t>(rang));
    st.bind(2, discussion_id);
    st.exec();
  }
  const std::string ecran = lire_ecran_discussion(c, discussion_id).value_or(std::string());
  // `confirme` and `de_l_auteur` keep their false defaults: picking a choice neither confirms a
  // destructive action nor lets it switch direct mode on.
  ContexteActions contexte;
  contexte.outils = outils;
  const LotActions lot = TRY(executer_actions(c, manga_id, choix.actions, EndroitAction{}, 0, contexte));
  const std::string reponse = TRY(bilan_du_lot(c, lot));
  // The summary needs the finished run, and the rows and new choices need the id of this exchange,
  // hence the order of these steps.
  const std::int64_t nouvelle = TRY(garder_discussion(c, manga_id, "aide", ecran, "👉 " + choix.libelle, reponse));
  TRY(rattacher_actions(c, nouvelle, lot.ids));
  TRY(garder_choix(c, nouvelle, lot.choix));
  VueFil vue = TRY(lire_fil(c, manga_id));
  vue.aller = lot.aller;
  return vue;
}

}  // namespace zarn::agent

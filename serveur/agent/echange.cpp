/*
 * Stores one finished exchange and returns the thread as it then stands. The discussion row comes
 * first because its id is what the question, the actions and the choices are attached to. The
 * thread is read last so that it shows all of them.
 */
#include "serveur/agent/echange.hpp"

#include "noyau/base/ligne.hpp"
#include "serveur/communs/discussions_agent.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::agent {

std::string premiere_ligne(std::string_view texte) {
  // Without a newline, find gives npos and the whole text is kept. The "\r" is removed here only
  // when a newline followed it, as in "Salle\r\nRue", which gives "Salle".
  std::string_view ligne = texte.substr(0, texte.find('\n'));
  if (ligne.size() < texte.size() && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
  return couper_texte(ligne, 120);
}

Resultat<VueFil> garder_echange_agent(Connexion& c, std::int64_t manga_id, std::string_view message,
                                      std::string_view lieu, std::string_view texte,
                                      const std::optional<std::string>& question, const LotActions& lot,
                                      const std::vector<ChoixAgent>& choix) {
  std::string reponse(texte);
  // A run that stopped part-way is told as it went, whatever the model said it would do.
  if (retirer_blancs_unicode(texte).empty() || lot.arret) reponse = lot.ids.empty() ? "…" : TRY(bilan_du_lot(c, lot));
  const std::int64_t discussion =
      TRY(garder_discussion(c, manga_id, "aide", premiere_ligne(lieu), retirer_blancs_unicode(message), reponse));
  // The caller's question wins over the run's as soon as it is set, even if it is an empty string.
  // With neither, an empty text is stored.
  std::string q;
  if (question)
    q = *question;
  else if (lot.question && !lot.question->empty())
    q = *lot.question;
  {
    auto& st = c.preparer("UPDATE discussion SET question = ?1 WHERE id = ?2");
    st.bind(1, q);
    st.bind(2, discussion);
    st.exec();
  }
  TRY(rattacher_actions(c, discussion, lot.ids));
  std::vector<ChoixAgent> offerts = lot.choix;
  offerts.insert(offerts.end(), choix.begin(), choix.end());
  TRY(garder_choix(c, discussion, offerts));
  std::int64_t proposes = 0;
  {
    // Counts by discussion, so it must come after the actions are attached. Proposals with a row
    // in agent_action_plus are left out: of three proposals, one of them awaiting confirmation,
    // two are counted.
    auto& st = c.preparer(
        "SELECT COUNT(*) FROM agent_action a WHERE a.discussion_id = ?1 AND a.etat = 'propose'\n"
        "         AND NOT EXISTS (SELECT 1 FROM agent_action_plus p WHERE p.action_id = a.id)");
    const RemiseAZero raz(st);
    st.bind(1, discussion);
    st.executeStep();
    proposes = TRY(lire_ligne_seule<std::int64_t>(st));
  }
  VueFil vue = TRY(lire_fil(c, manga_id));
  vue.aller = lot.aller;
  vue.proposes = static_cast<std::uint64_t>(proposes);
  return vue;
}

}  // namespace zarn::agent

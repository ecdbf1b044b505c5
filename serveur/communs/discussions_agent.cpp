/*
 * Writes an exchange with the agent and what hangs on it. garder_discussion comes first, since the
 * id it returns is what ties the action rows and the choices to the exchange;
 * lire_ecran_discussion later reads back its screen text.
 */
#include "serveur/communs/discussions_agent.hpp"

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn::agent {

Resultat<std::int64_t> garder_discussion(Connexion& c, std::int64_t manga_id, std::string_view genre,
                                         std::string_view ecran, std::string_view demande, std::string_view reponse) {
  // The trimming serves this test only: the answer is stored with its outer blanks, then cut.
  if (retirer_blancs_unicode(reponse).empty()) return Echec(Erreur::refuse("réponse vide"));
  auto& st = c.preparer(
      "INSERT INTO discussion (manga_id, genre, ecran, demande, reponse)\n"
      "         VALUES (?1, ?2, ?3, ?4, ?5)");
  st.bind(1, manga_id);
  st.bind(2, std::string(genre));
  st.bind(3, couper_texte(ecran, 120));
  st.bind(4, couper_texte(demande, 4000));
  st.bind(5, couper_texte(reponse, 4000));
  st.exec();
  // The connection remembers just its latest insert, so the id is read before anything else is
  // inserted.
  return c.getLastInsertRowid();
}

Resultat<void> rattacher_actions(Connexion& c, std::int64_t discussion_id, const std::vector<std::int64_t>& ids) {
  // An id that matches no row changes nothing and raises no error.
  for (std::int64_t id : ids) {
    auto& st = c.preparer("UPDATE agent_action SET discussion_id = ?1 WHERE id = ?2");
    st.bind(1, discussion_id);
    st.bind(2, id);
    st.exec();
  }
  return {};
}

Resultat<void> garder_choix(Connexion& c, std::int64_t discussion_id, const std::vector<ChoixAgent>& choix) {
  // An empty list leaves choices already stored for this exchange as they were, pris included.
  if (choix.empty()) return {};
  // An upsert, like every writer of the program: a list written again has nothing taken.
  auto& st = c.preparer(
      "INSERT INTO agent_choix (discussion_id, choix, pris) VALUES (?1, ?2, -1)\n"
      "         ON CONFLICT (discussion_id) DO UPDATE SET choix = excluded.choix, pris = -1");
  st.bind(1, discussion_id);
  st.bind(2, ecrire_choix(choix));
  st.exec();
  return {};
}

Resultat<std::string> lire_ecran_discussion(Connexion& c, std::int64_t discussion_id) {
  auto& st = c.preparer("SELECT ecran FROM discussion WHERE id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, discussion_id);
  if (!st.executeStep()) return Echec(Erreur::base("aucune ligne", SQLITE_DONE));
  return lire_ligne_seule<std::string>(st);
}

}  // namespace zarn::agent

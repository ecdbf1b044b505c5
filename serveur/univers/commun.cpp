/*
 * Runs SQL supplied by the caller, either to count rows and pick the next colour, or to delete a
 * row and reload the world.
 */
#include "serveur/univers/commun.hpp"

#include "noyau/base/ligne.hpp"
#include "serveur/univers/chargement.hpp"

namespace zarn::univers {

Resultat<std::int64_t> couleur_suivante(Connexion& c, std::string_view compte, std::int64_t manga_id) {
  auto& st = c.preparer(compte);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.executeStep();
  const auto n = TRY(lire_ligne_seule<std::int64_t>(st));
  // Colours cycle from 0 to 7: with 8 rows already counted, the next gets 8 % 8 = 0.
  return n % 8;
}

Resultat<Univers> retirer_puis_charger(Connexion& c, std::string_view suppression, std::int64_t id,
                                       std::int64_t manga_id) {
  auto& st = c.preparer(suppression);
  st.bind(1, id);
  st.bind(2, manga_id);
  if (st.exec() == 0) return Echec(Erreur::introuvable());
  return charger_univers(c, manga_id);
}

}  // namespace zarn::univers

/*
 * Reads the route of the screen, then asks the database whether the sheet or story level it shows
 * is the project's. An element that fails the check gives a plainer page, not an error.
 */
#include "serveur/agent/vue_demande.hpp"

#include "serveur/agent/lecture_ecran.hpp"
#include "serveur/communs/place.hpp"

namespace zarn::agent {

Resultat<VueDemande> vue_du_projet(Connexion& c, std::int64_t manga_id, std::string_view route,
                                   const std::optional<Place>& place) {
  VueDemande vue;
  vue.ecran = lire_ecran(route);
  if (vue.ecran.page == PageEcran::Fiche) {
    if (ligne_existe(c, "SELECT 1 FROM fiche WHERE id = ?1 AND manga_id = ?2", vue.ecran.fiche_id, manga_id)) {
      vue.fiche = vue.ecran.fiche_id;
    } else {
      // As the route of a sheet without its id reads.
      vue.ecran = Ecran{};
      vue.ecran.page = PageEcran::Bord;
    }
  }
  if (vue.ecran.page == PageEcran::HistoireNiveau && !verifier_niveau(c, manga_id, vue.ecran.niveau)) {
    vue.ecran = Ecran{};
    vue.ecran.page = PageEcran::Histoire;
  }
  // A named place that fails the check falls through to the level on screen, which was checked
  // above.
  if (place && verifier_niveau(c, manga_id, *place))
    vue.place = place;
  else if (vue.ecran.page == PageEcran::HistoireNiveau)
    vue.place = vue.ecran.niveau;
  return vue;
}

}  // namespace zarn::agent

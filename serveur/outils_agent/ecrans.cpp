/*
 * Builds the interface route of a screen from the manga's id and a fixed suffix: id 7 with pouvoir
 * gives #/m/7/pouvoir.
 */
#include "serveur/outils_agent/ecrans.hpp"

namespace zarn::agent {

std::string lien_ecran(std::int64_t manga_id, GenreEcran ecran) {
  const std::string base = "#/m/" + std::to_string(manga_id);
  switch (ecran) {
    case GenreEcran::profil: return base + "/profil";
    case GenreEcran::seance: return base + "/idees";
    case GenreEcran::histoire: return base + "/histoire";
    case GenreEcran::atelier: return base + "/atelier";
    case GenreEcran::personnages: return base + "/personnages";
    case GenreEcran::fiche: return base + "/univers";
    case GenreEcran::pouvoir: return base + "/pouvoir";
    case GenreEcran::bible: return base + "/bible";
    // The settings route carries no manga id.
    case GenreEcran::reglages: return "#/reglages";
    // Leaves the switch for the bare project route, as a value outside the enumeration would.
    case GenreEcran::aller: break;
  }
  return base;
}

}  // namespace zarn::agent

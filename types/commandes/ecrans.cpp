/*
 * Links screens to words and routes: MOTS_ECRAN gives the search words of each screen, and
 * ecran_depuis_route finds which screen a route shows by cutting out its fourth piece and looking
 * it up.
 */
#include "types/commandes/ecrans.hpp"

#include <utility>

namespace zarn {

// The position is the GenreEcran value, so the order must follow that enumeration. The pouvoir
// entry is two adjacent literals joined into one; the space ending the first keeps "branch" and
// "magic" apart.
const std::array<std::string_view, NOMBRE_ECRANS> MOTS_ECRAN{
    "projet manga titre profil genre ton theme project title",
    "idee idees reserve boite note noter vrac idea ideas note",
    "histoire partie arc chapitre scene chronologie frise etape etoile chemin story part chapter",
    "atelier premisse moral argument symbole revelation retournement dialogue echange lieu drame voix workshop premise",
    "personnage perso heros fiche relation lien desir besoin faiblesse blessure portrait character relationship",
    "univers monde lore lieu region faction peuple ere epoque evenement carte ville route world map era",
    "pouvoir pouvoirs systeme combat magie branche sous-branche technique embleme champ porteur power system branch "
    "magic",
    "bible fait regle canon retenir memoire fact rule remember",
    "reglage reglages theme sombre clair sons taille mode direct settings",
    "aller ouvre ouvrir montre va ecran go open show",
};

std::optional<GenreEcran> ecran_depuis_route(std::string_view route) {
  while (route.starts_with('#')) route.remove_prefix(1);
  // Fourth piece: skip three '/'; fewer than four pieces names nothing.
  for (int i = 0; i < 3; ++i) {
    // A leading '/' makes the first piece empty: "#/projet/7/histoire/x" loses its '#', then three
    // cuts leave "histoire/x". "#/projet/7" has only two '/' and gives nothing.
    const auto barre = route.find('/');
    if (barre == std::string_view::npos) return std::nullopt;
    route.remove_prefix(barre + 1);
  }
  const std::string_view piece = route.substr(0, route.find('/'));
  static constexpr std::pair<std::string_view, GenreEcran> TABLE[]{
      {"profil", GenreEcran::profil},   {"seance", GenreEcran::seance},
      {"reserve", GenreEcran::seance},  {"idees", GenreEcran::seance},
      {"recap", GenreEcran::seance},    {"histoire", GenreEcran::histoire},
      {"atelier", GenreEcran::atelier}, {"personnages", GenreEcran::personnages},
      {"fiche", GenreEcran::fiche},     {"univers", GenreEcran::fiche},
      {"pouvoir", GenreEcran::pouvoir}, {"bible", GenreEcran::bible},
  };
  // The match is exact, so an empty piece or one with a suffix such as "histoire?x" names no
  // screen. Several pieces may lead to one screen, as reserve and idees do to seance.
  for (const auto& [nom, ecran] : TABLE) {
    if (piece == nom) return ecran;
  }
  return std::nullopt;
}

}  // namespace zarn

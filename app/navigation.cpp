/*
 * Decides from strings alone what the view may load, what goes to the browser and which permission
 * is granted. prefixe_autorise reduces the server's address to a prefix, which the other rules
 * take to recognise a local page; the player frame has its own list instead. Comparisons are
 * literal and case-sensitive.
 */
#include "app/navigation.hpp"

namespace zarn::fenetre {

namespace {

bool commence_par(std::string_view texte, std::string_view debut) { return texte.substr(0, debut.size()) == debut; }

// Same origin as the local server: under the prefix, or the prefix without its final "/".
bool page_locale(std::string_view adresse, std::string_view prefixe) {
  // Every address begins with an empty prefix, and size() - 1 would wrap around.
  if (prefixe.empty()) return false;
  return commence_par(adresse, prefixe) || adresse == prefixe.substr(0, prefixe.size() - 1);
}

}  // namespace

std::string prefixe_autorise(std::string_view url_serveur) {
  std::string_view p = url_serveur.substr(0, url_serveur.find('?'));
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string prefixe(p);
  prefixe += '/';
  return prefixe;
}

bool navigation_permise(std::string_view adresse, std::string_view prefixe) {
  return page_locale(adresse, prefixe) || commence_par(adresse, "blob:") || commence_par(adresse, "data:") ||
         commence_par(adresse, "about:");
}

bool navigation_lecteur_permise(std::string_view adresse, std::string_view cadre) {
  static constexpr std::string_view LECTEURS[] = {"https://www.youtube-nocookie.com/embed/",
                                                  "https://open.spotify.com/embed/",
                                                  "https://widget.deezer.com/widget/"};
  // Both must hold: the frame's name, then a listed address.
  if (cadre != CADRE_LECTEUR) return false;
  for (auto debut : LECTEURS)
    if (commence_par(adresse, debut)) return true;
  return false;
}

NouvelleFenetre decider_nouvelle_fenetre(std::string_view adresse, std::string_view prefixe) {
  if (page_locale(adresse, prefixe)) return NouvelleFenetre::Ignorer;
  if (commence_par(adresse, "http://") || commence_par(adresse, "https://")) return NouvelleFenetre::OuvrirNavigateur;
  return NouvelleFenetre::Ignorer;
}

ReponsePermission decider_permission(GenrePermission genre, std::string_view adresse_page, std::string_view prefixe) {
  if (genre == GenrePermission::Microphone && page_locale(adresse_page, prefixe)) return ReponsePermission::Autoriser;
  return ReponsePermission::Defaut;
}

}  // namespace zarn::fenetre

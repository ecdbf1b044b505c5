#pragma once
// What the web view may show, what it hands to the default browser and which permissions it
// grants. Pure functions of the addresses, so the rules hold whatever web view runs them.
#include <string>
#include <string_view>

namespace zarn::fenetre {

// The server's address up to its first "?", every trailing "/" removed, then one "/":
// http://127.0.0.1:4710/?k=… gives http://127.0.0.1:4710/.
std::string prefixe_autorise(std::string_view url_serveur);

// A top-level navigation stays in the view when the address begins with the prefix, equals the
// prefix without its final "/", or begins with "blob:", "data:" or "about:". Exact bytes, case
// included. Anything else is cancelled silently.
bool navigation_permise(std::string_view adresse, std::string_view prefixe);

// The frame the music panel's embedded player loads in (its iframe's name).
inline constexpr std::string_view CADRE_LECTEUR = "zarn-lecteur";

// A navigation of that frame stays in the view when it goes to one of the players' embed
// addresses (the hosts the page's content policy allows in frames). Any other frame, including
// the main one, keeps the rule above.
bool navigation_lecteur_permise(std::string_view adresse, std::string_view cadre);

enum class NouvelleFenetre { Ignorer, OuvrirNavigateur };

// A request of the page for a new window never opens one in the program. An http(s) address
// outside the local server goes to the default browser; anything else is dropped.
NouvelleFenetre decider_nouvelle_fenetre(std::string_view adresse, std::string_view prefixe);

enum class GenrePermission {
  Microphone,
  Camera,
  MicrophoneEtCamera,
  Ecran,
  Localisation,
  Notifications,
  PressePapiers,
  Autre,
};

enum class ReponsePermission { Autoriser, Defaut };

// Only a microphone request of a page of the local server itself is granted; every other
// request, and the microphone for any other page (data:, blob:, another host or port), keeps
// the web view's own handling.
ReponsePermission decider_permission(GenrePermission genre, std::string_view adresse_page, std::string_view prefixe);

}  // namespace zarn::fenetre

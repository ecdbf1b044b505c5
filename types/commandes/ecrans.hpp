#pragma once
// The words that name each screen, and the screen a route of the interface names.
#include <array>
#include <optional>
#include <string_view>

#include "types/commandes/objets.hpp"

namespace zarn {

extern const std::array<std::string_view, NOMBRE_ECRANS> MOTS_ECRAN;

// The screen (profil to bible) named by the fourth '/' piece of the route, leading '#' removed.
std::optional<GenreEcran> ecran_depuis_route(std::string_view route);

}  // namespace zarn

#pragma once
// The screen the author is on, read from the interface route that agent and help requests carry
// ("#/m/12/histoire/chapitre/40"). Pure and never failing: a route it does not know is Autre.
#include <optional>
#include <string_view>

#include "serveur/memoire/ecran.hpp"
#include "types/place.hpp"

namespace zarn::agent {

Ecran lire_ecran(std::string_view route);

// "partie", "arc" or "chapitre", byte for byte; none for any other word.
std::optional<NiveauPlace> niveau_du_segment(std::string_view mot);

}  // namespace zarn::agent

#pragma once
// A packet's opened text, `[change, change…]`, read into changes.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/synchro/changement.hpp"

namespace zarn::synchro {

// Appends the packet's changes to `sortie`, or gives why the packet is refused (the text
// `paquet_illisible` reports) and leaves `sortie` as it was: ChangementsRecus::lire_paquet's
// changes, each in its travelling form.
tl::expected<void, std::string> lire_paquet(std::string_view texte, std::vector<Changement>& sortie);

}  // namespace zarn::synchro

#pragma once
// What stands in for a received picture this device cannot keep (an older build's picture the
// cleaner refuses, a damaged one): in a new row, the empty drawing, with the kind and size the
// picture came with. The device that sent it holds the real picture, so a stand-in never leaves this
// device: a change of the row goes without the picture's columns, and the sender keeps its own, until
// the author puts a picture of their own there. Which rows hold one is kept in synchro_etat
// (cles_etat.hpp: lire_substituts).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/synchro/changement.hpp"

namespace zarn::synchro {

// The columns that describe a table's picture (its kind, its size): they belong to the picture and
// go with it, written or left out together.
std::span<const std::string_view> colonnes_de_l_image(std::string_view table);

// The picture's columns and those that describe it, the picture's first.
std::vector<std::string> colonnes_substituees(std::string_view table, const std::string& image);

// Leaves a stand-in's columns (`substituees`, the picture's first) out of a row read to be sent;
// false, leaving them, when the picture is no stand-in any more (the author put one there).
bool retirer_substitut(ColonnesChangement& colonnes, const std::vector<std::string>& substituees);

}  // namespace zarn::synchro

#pragma once
// The names of the synchronised tables (the two lists of noyau/base/synchro_declencheurs.hpp).
#include <string_view>

namespace zarn::synchro {

// True for exactly the 53 synchronised tables, compared byte for byte.
bool est_table_synchro(std::string_view table);

}  // namespace zarn::synchro

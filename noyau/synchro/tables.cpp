/*
 * Looks a name up by scanning two fixed lists in turn, the second when the first lacks it.
 */
#include "noyau/synchro/tables.hpp"

#include <algorithm>

#include "noyau/base/synchro_declencheurs.hpp"

namespace zarn::synchro {

bool est_table_synchro(std::string_view table) {
  return std::ranges::find(TABLES_013, table) != TABLES_013.end() ||
         std::ranges::find(TABLES_028, table) != TABLES_028.end();
}

}  // namespace zarn::synchro

/*
 * Gives the SQL text of a migration from its version number; the array must stay in version order.
 */
#include "noyau/base/migrations_sql.hpp"

namespace zarn {

const char* sql_migration(int version) {
  using namespace schema;
  static const char* const TOUTES[] = {
      MIGRATION_01, MIGRATION_02, MIGRATION_03, MIGRATION_04, MIGRATION_05, MIGRATION_06, MIGRATION_07,
      MIGRATION_08, MIGRATION_09, MIGRATION_10, MIGRATION_11, MIGRATION_12, MIGRATION_13, MIGRATION_14,
      MIGRATION_15, MIGRATION_16, MIGRATION_17, MIGRATION_18, MIGRATION_19, MIGRATION_20, MIGRATION_21,
      MIGRATION_22, MIGRATION_23, MIGRATION_24, MIGRATION_25, MIGRATION_26, MIGRATION_27, MIGRATION_28,
  };
  // Versions start at 1 and the array at 0: 13 reads TOUTES[12], while 0 and 29 give nullptr.
  if (version < 1 || version > static_cast<int>(sizeof TOUTES / sizeof TOUTES[0])) return nullptr;
  return TOUTES[version - 1];
}

}  // namespace zarn

#pragma once
// The SQL text of each migration, built into the program (one file per group of versions).
namespace zarn {

// Version 1 to VERSION_SCHEMA; nullptr outside.
const char* sql_migration(int version);

namespace schema {
extern const char* const MIGRATION_01;
extern const char* const MIGRATION_02;
extern const char* const MIGRATION_03;
extern const char* const MIGRATION_04;
extern const char* const MIGRATION_05;
extern const char* const MIGRATION_06;
extern const char* const MIGRATION_07;
extern const char* const MIGRATION_08;
extern const char* const MIGRATION_09;
extern const char* const MIGRATION_10;
extern const char* const MIGRATION_11;
extern const char* const MIGRATION_12;
extern const char* const MIGRATION_13;
extern const char* const MIGRATION_14;
extern const char* const MIGRATION_15;
extern const char* const MIGRATION_16;
extern const char* const MIGRATION_17;
extern const char* const MIGRATION_18;
extern const char* const MIGRATION_19;
extern const char* const MIGRATION_20;
extern const char* const MIGRATION_21;
extern const char* const MIGRATION_22;
extern const char* const MIGRATION_23;
extern const char* const MIGRATION_24;
extern const char* const MIGRATION_25;
extern const char* const MIGRATION_26;
extern const char* const MIGRATION_27;
extern const char* const MIGRATION_28;
}  // namespace schema

}  // namespace zarn

#include "kit_test/sqlite_externe.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "kit_test/processus.hpp"

namespace zarn::test {

std::string sqlite_externe(const std::filesystem::path& fichier, const std::string& sql) {
  // A busy time-out, as any careful script sets: Zarn may be writing at that moment.
  Processus p("/usr/bin/sqlite3", {"-batch", "-cmd", ".timeout 10000", fichier.string(), sql}, {});
  const auto fin = p.attendre_fin(std::chrono::seconds(30));
  EXPECT_EQ(fin, 0) << sql << "\n" << p.erreurs();
  auto sortie = p.sortie();
  while (!sortie.empty() && sortie.back() == '\n') sortie.pop_back();
  return sortie;
}

AutreConnexion::AutreConnexion(const std::filesystem::path& fichier, const char* sql) {
  EXPECT_EQ(sqlite3_open_v2(fichier.c_str(), &h_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // As any careful program: Zarn may be writing at that moment.
  sqlite3_busy_timeout(h_, 10000);
  EXPECT_EQ(sqlite3_exec(h_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h_);
}

AutreConnexion::~AutreConnexion() { sqlite3_close_v2(h_); }

}  // namespace zarn::test

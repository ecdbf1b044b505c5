#include "kit_test/sqlite_externe.hpp"

#include <gtest/gtest.h>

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

}  // namespace zarn::test

#include "noyau/synchro/pages_bornees.hpp"

#include <string>

#include <sqlite3.h>

namespace zarn::synchro {

namespace {

// The bound, in KiB (the pragma's negative form).
constexpr std::int64_t PAGES_BORNEES_KIO = 2048;

std::int64_t taille_cache(Connexion& c) {
  SQLite::Statement st(c, "PRAGMA cache_size");
  return st.executeStep() ? st.getColumn(0).getInt64() : -PAGES_BORNEES_KIO;
}

}  // namespace

PagesBornees::PagesBornees(Connexion& c) : c_(c), avant_(taille_cache(c)) {
  c_.exec("PRAGMA cache_size = " + std::to_string(-PAGES_BORNEES_KIO));
}

PagesBornees::~PagesBornees() {
  // Never fails: the pragma only sets a number.
  sqlite3_exec(c_.poignee(), ("PRAGMA cache_size = " + std::to_string(avant_)).c_str(), nullptr, nullptr, nullptr);
}

}  // namespace zarn::synchro

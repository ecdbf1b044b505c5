#include "noyau/base/pragma_tenu.hpp"

#include <utility>

#include <sqlite3.h>

namespace zarn {

PragmaTenu::PragmaTenu(Connexion& c, std::string nom, std::int64_t valeur) : c_(c), nom_(std::move(nom)) {
  SQLite::Statement st(c_, "PRAGMA " + nom_);
  // Must precede the write below; with no row returned, avant_ stays 0 and 0 is what gets
  // restored.
  if (st.executeStep()) avant_ = st.getColumn(0).getInt64();
  c_.exec("PRAGMA " + nom_ + " = " + std::to_string(valeur));
}

PragmaTenu::~PragmaTenu() {
  // Never fails: the pragma only sets a number.
  sqlite3_exec(c_.poignee(), ("PRAGMA " + nom_ + " = " + std::to_string(avant_)).c_str(), nullptr, nullptr, nullptr);
}

}  // namespace zarn

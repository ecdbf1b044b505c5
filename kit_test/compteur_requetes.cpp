/*
 * Records the SQL text of statements as they start, through the connection's trace hook, and lists
 * those still running. SQLite keeps a raw pointer to the counter, so the destructor must unhook it
 * while the connection is still open.
 */
#include "kit_test/compteur_requetes.hpp"

#include <sqlite3.h>

namespace zarn::test {

// A connection has one trace callback: a second counter on it would replace the first.
CompteurRequetes::CompteurRequetes(Connexion& c) : c_(c) {
  sqlite3_trace_v2(c_.poignee(), SQLITE_TRACE_STMT, &CompteurRequetes::noter, this);
}

CompteurRequetes::~CompteurRequetes() { sqlite3_trace_v2(c_.poignee(), 0, nullptr, nullptr); }

int CompteurRequetes::noter(unsigned genre, void* moi, void*, void* texte) {
  if (genre != SQLITE_TRACE_STMT || texte == nullptr) return 0;
  std::string sql(static_cast<const char*>(texte));
  // A trigger's program is reported as "-- TRIGGER name" inside the statement that fired it.
  if (sql.starts_with("--")) return 0;
  static_cast<CompteurRequetes*>(moi)->textes_.push_back(std::move(sql));
  return 0;
}

std::vector<std::string> instructions_en_cours(const Connexion& c) {
  std::vector<std::string> textes;
  for (sqlite3_stmt* st = sqlite3_next_stmt(c.poignee(), nullptr); st; st = sqlite3_next_stmt(c.poignee(), st))
    if (sqlite3_stmt_busy(st)) textes.emplace_back(sqlite3_sql(st));
  return textes;
}

}  // namespace zarn::test

#pragma once
// Another program on a database file: the system's sqlite3 shell, as an author's database
// browser or backup script would use it while Zarn runs.
#include <filesystem>
#include <string>

struct sqlite3;

namespace zarn::test {

// Runs `sql` in /usr/bin/sqlite3 on the file; its output without the trailing newlines. A failed
// run (the tool missing, an SQL error) fails the current test.
std::string sqlite_externe(const std::filesystem::path& fichier, const std::string& sql);

// Another program's connection to the database, holding what its statements took (a write lock,
// an exclusive one) until it goes.
class AutreConnexion {
 public:
  AutreConnexion(const std::filesystem::path& fichier, const char* sql);
  ~AutreConnexion();
  AutreConnexion(const AutreConnexion&) = delete;
  AutreConnexion& operator=(const AutreConnexion&) = delete;

 private:
  sqlite3* h_ = nullptr;
};

}  // namespace zarn::test

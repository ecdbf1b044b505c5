#pragma once
// Another program on a database file: the system's sqlite3 shell, as an author's database
// browser or backup script would use it while Zarn runs.
#include <filesystem>
#include <string>

namespace zarn::test {

// Runs `sql` in /usr/bin/sqlite3 on the file; its output without the trailing newlines. A failed
// run (the tool missing, an SQL error) fails the current test.
std::string sqlite_externe(const std::filesystem::path& fichier, const std::string& sql);

}  // namespace zarn::test

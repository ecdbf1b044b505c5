#pragma once
// One SQLite connection with the settings every connection of the program shares, and a cache
// of prepared statements for the hot paths.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include "noyau/erreur.hpp"

struct sqlite3;

namespace zarn {

inline constexpr int DELAI_OCCUPE_MS = 5000;

// SQLite 3.40's FTS5 is not marked innocuous, so the search-index triggers can only be
// prepared with trusted_schema ON. Our own files run trusted; a file from outside (an
// imported project, before its schema has been checked) is opened with trusted_schema OFF;
// such a connection cannot write to tables that feed the search index, so migrate a foreign
// file only once its schema is known to be ours.
enum class Confiance { NotreFichier, FichierEtranger };

class Connexion : public SQLite::Database {
 public:
  // Opens with the shared settings; throws SQLite::Exception (use ouvrir_connexion).
  Connexion(const std::filesystem::path& chemin, Confiance confiance);
  ~Connexion();
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  sqlite3* poignee() const noexcept { return getHandle(); }

  // A prepared statement kept for the life of the connection, for constant SQL texts of hot
  // paths (the text is the cache key). It comes back reset with its bindings cleared, so the
  // same text must not be stepped twice at once; it is reset again when avec_base ends.
  SQLite::Statement& preparer(std::string_view sql);

  // Resets every cached statement handed out since the last call (releases read snapshots).
  void liberer_requetes() noexcept;

  bool dans_transaction() const noexcept;

 private:
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> cache_;
  std::vector<SQLite::Statement*> en_cours_;
};

// Opens (and creates, owner-only) a database file with the program's settings: busy time-out,
// extended result codes, defensive mode, trusted_schema (see Confiance), recursive triggers,
// foreign keys, WAL. Runs no migration. The sync code opens its own connections through this.
Resultat<std::unique_ptr<Connexion>> ouvrir_connexion(const std::filesystem::path& chemin,
                                                      Confiance confiance = Confiance::NotreFichier);

// Binds the value, or NULL when there is none.
template <class T>
void lier(SQLite::Statement& st, int rang, const std::optional<T>& valeur) {
  if (valeur)
    st.bind(rang, *valeur);
  else
    st.bind(rang);
}

// Binds the values to ?1, ?2... in order; an empty optional binds NULL.
template <class... V>
void lier_valeurs(SQLite::Statement& st, const V&... valeurs) {
  int rang = 0;
  [[maybe_unused]] const auto une = [&](const auto& v) {
    ++rang;
    if constexpr (requires { v.has_value(); })
      lier(st, rang, v);
    else
      st.bind(rang, v);
  };
  (une(valeurs), ...);
}

// The cached statement of that constant text run once with those values; the rows it changed.
template <class... V>
int executer_avec(Connexion& c, std::string_view sql, const V&... valeurs) {
  auto& st = c.preparer(sql);
  lier_valeurs(st, valeurs...);
  return st.exec();
}

// Resets a statement when its scope ends, whichever way it ends (a TRY's early return, a row
// found before the last one, an exception). A statement left on a row keeps its read snapshot
// open, and one that writes (RETURNING) keeps its change uncommitted and stops the connection's
// next COMMIT: every cached statement read with executeStep is held by one, in the smallest scope
// that reads it.
class RemiseAZero {
 public:
  explicit RemiseAZero(SQLite::Statement& st) noexcept : st_(st) {}
  ~RemiseAZero() { st_.tryReset(); }
  RemiseAZero(const RemiseAZero&) = delete;
  RemiseAZero& operator=(const RemiseAZero&) = delete;

 private:
  SQLite::Statement& st_;
};

// Whether the cached statement of that constant text gives a row with those values.
template <class... V>
bool ligne_existe(Connexion& c, std::string_view sql, const V&... valeurs) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  lier_valeurs(st, valeurs...);
  return st.executeStep();
}

// Whether a statement of this connection that writes is still running (stepped to a row and not
// reset): SQLite then refuses a COMMIT as busy, a fault of the program and not another's lock.
bool ecriture_en_cours(const Connexion& c) noexcept;
// Whether any statement of this connection is between two steps: dropping a table is refused then.
bool instruction_en_cours(const Connexion& c) noexcept;

// The first column of the one row of a cached constant query (a count, a pragma's value).
std::int64_t entier_seul(Connexion& c, std::string_view sql);

// A BLOB (or text) column's bytes; empty for NULL.
std::string octets_colonne(const SQLite::Column& colonne);

// A failure code of SQLite's C API on that connection -> Erreur::Base with its message.
Erreur erreur_sqlite(sqlite3* db, int code);

// SQLite::Exception -> Erreur::Base with SQLite's message and extended code.
Erreur erreur_sql(const SQLite::Exception& e);

}  // namespace zarn

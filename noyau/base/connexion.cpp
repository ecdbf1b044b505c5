#include "noyau/base/connexion.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "noyau/droits_fichier.hpp"
#include "noyau/fil_reseau.hpp"

namespace zarn {

namespace {

constexpr int DRAPEAUX = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Every connection of ours opens with NOMUTEX: none is ever used by two threads at once (the
// shared one only under its lock, every other one by the thread that opened it). What is left of
// SQLite's locking is its allocation counters, one global mutex taken on every malloc and free,
// which nothing here reads. The process's default threading mode stays: other libraries of the
// desktop program may open connections of their own. SQLite takes this only before it initialises
// itself: at load time, before any connection of the program or of a test opens; the constructor
// asks again in case it runs first.
bool regler_sqlite() noexcept {
  static const bool regle = [] {
    // Refused (SQLITE_MISUSE) if SQLite was initialised already: the counters then stay, which is
    // only slower.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  return regle;
}

[[maybe_unused]] const bool SQLITE_REGLE = regler_sqlite();

std::string chemin_sqlite(const std::filesystem::path& chemin) {
  regler_sqlite();
  return chemin.string();
}

void verifier(sqlite3* h, int rc) {
  if (rc != SQLITE_OK) throw SQLite::Exception(h, rc);
}

// The database holds the author's whole work: keep it (and the WAL/SHM files, which SQLite
// creates with the main file's mode) readable by the owner only. An existing file is never opened
// here: other connections of this process may hold locks on it (see droits_fichier.hpp).
void preparer_fichier(const std::filesystem::path& chemin) {
  const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    // Just created: nobody has it open yet.
    ::close(fd);
    return;
  }
  // Any other failure is left for SQLite to report in its own terms (a folder, missing rights...).
  if (errno == EEXIST) restreindre_au_proprietaire(AT_FDCWD, chemin.c_str());
}

// SQLite 3.40 does not mark its JSON functions innocuous, so with trusted_schema OFF the
// json_valid CHECK constraints of the schema would be refused. The same test, marked innocuous.
void json_valide(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (sqlite3_value_type(args[0]) == SQLITE_BLOB) {
    sqlite3_result_int(ctx, 0);
    return;
  }
  const auto* texte = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int n = sqlite3_value_bytes(args[0]);
  if (!texte) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_result_int(ctx, nlohmann::json::accept(texte, texte + n) ? 1 : 0);
}

}  // namespace

Connexion::Connexion(const std::filesystem::path& chemin, Confiance confiance)
    : SQLite::Database(chemin_sqlite(chemin), DRAPEAUX, DELAI_OCCUPE_MS) {
  sqlite3* h = getHandle();
  sqlite3_extended_result_codes(h, 1);
  verifier(h, sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr));
  const int confiant = confiance == Confiance::NotreFichier ? 1 : 0;
  verifier(h, sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, confiant, nullptr));
  // Only where the schema is not trusted: SQLite's own json_valid is several times faster, and the
  // sync journal checks every entry it writes with it.
  if (!confiant)
    verifier(h, sqlite3_create_function_v2(h, "json_valid", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                           nullptr, json_valide, nullptr, nullptr, nullptr));
  exec("PRAGMA recursive_triggers = ON");
  exec("PRAGMA foreign_keys = ON");
  // Up to 64 MiB of pages kept (taken only as pages are read): a long story's views read most of
  // its ideas and links, and the default 2 MiB made every such view go back to the file.
  exec("PRAGMA cache_size = -65536");
  // The first statement that reads the file: a non-database fails here.
  SQLite::Statement mode(*this, "PRAGMA journal_mode = WAL");
  if (mode.executeStep()) {
    std::string m = mode.getColumn(0).getString();
    if (m != "wal") throw SQLite::Exception("journal WAL refusé : " + m);
  }
}

Connexion::~Connexion() {
  en_cours_.clear();
  cache_.clear();
}

SQLite::Statement& Connexion::preparer(std::string_view sql) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) {
    auto st = std::make_unique<SQLite::Statement>(*this, std::string(sql));
    it = cache_.emplace(std::string(sql), std::move(st)).first;
  } else {
    it->second->reset();
    it->second->clearBindings();
  }
  en_cours_.push_back(it->second.get());
  return *it->second;
}

void Connexion::liberer_requetes() noexcept {
  for (auto* st : en_cours_) {
    try {
      st->reset();
      st->clearBindings();
    } catch (...) {
      // reset reports the last step's error again; the statement is reset all the same.
    }
  }
  en_cours_.clear();
}

bool Connexion::dans_transaction() const noexcept { return sqlite3_get_autocommit(getHandle()) == 0; }

bool ecriture_en_cours(const Connexion& c) noexcept {
  sqlite3* db = c.poignee();
  for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
    if (sqlite3_stmt_busy(st) && !sqlite3_stmt_readonly(st)) return true;
  return false;
}

bool instruction_en_cours(const Connexion& c) noexcept {
  sqlite3* db = c.poignee();
  for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
    if (sqlite3_stmt_busy(st)) return true;
  return false;
}

std::int64_t entier_seul(Connexion& c, std::string_view sql) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.executeStep();
  return st.getColumn(0).getInt64();
}

Resultat<std::unique_ptr<Connexion>> ouvrir_connexion(const std::filesystem::path& chemin, Confiance confiance) {
  verifier_hors_fil_reseau("la base");
  std::error_code ec;
  auto absolu = std::filesystem::absolute(chemin, ec);
  if (ec) absolu = chemin;
  preparer_fichier(absolu);
  try {
    return std::make_unique<Connexion>(absolu, confiance);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  } catch (const std::exception& e) {
    return Echec(Erreur::base(e.what()));
  }
}

std::string octets_colonne(const SQLite::Column& colonne) {
  // Pointer first, then size, as SQLite asks.
  const auto* octets = static_cast<const char*>(colonne.getBlob());
  const auto n = colonne.getBytes();
  if (octets == nullptr || n <= 0) return {};
  return std::string(octets, static_cast<std::size_t>(n));
}

Erreur erreur_sqlite(sqlite3* db, int code) {
  return Erreur::base(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), db ? sqlite3_extended_errcode(db) : code);
}

Erreur erreur_sql(const SQLite::Exception& e) {
  // An exception of our own carries its primary code only.
  int code = e.getExtendedErrorCode() >= 0 ? e.getExtendedErrorCode() : e.getErrorCode();
  if (code < 0) code = 0;
  return Erreur::base(e.what(), code);
}

}  // namespace zarn

/*
 * Sets up a private temporary database for a project copy and works out which tables belong in it
 * and in what order. A locked mark file tells a copy in use from an abandoned one, which
 * nettoyer_bases_temporaires removes. The database is attached as kx; the plan lists parent tables
 * before their children where the references allow it, because the row conditions of a child read
 * the parent rows already in kx. TransactionDifferee holds foreign key checks back until the
 * commit.
 */
#include "noyau/fichier_zarn/copie.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

bool egal_sans_casse(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool commence_par(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

constexpr std::string_view PREFIXE_DOSSIER = "copie-";
constexpr std::size_t LONGUEUR_DOSSIER = 12;  // "copie-" and mkdtemp's six characters

// A directory of this user's (never a link) that nobody else may enter. `corriger`: one of ours
// that others could enter is closed first.
bool dossier_a_nous(const std::filesystem::path& p, bool corriger) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // No bit for group or others may be set: 0700 & 077 is 0, while 0750 & 077 leaves 050 and needs
  // the chmod.
  if ((st.st_mode & 077) == 0) return true;
  return corriger && ::chmod(p.c_str(), 0700) == 0;
}

// The mark: a regular file of this user's (never a link) holding exactly Zarn's text. Read
// once its lock is held, so that a copy still being made is never judged.
bool marque_de_zarn(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // One byte more than the mark, so that a longer file gives a larger count and is not taken for
  // an exact match.
  std::string lu(MARQUE_COPIE.size() + 1, '\0');
  const ssize_t n = ::pread(fd, lu.data(), lu.size(), 0);
  return n == static_cast<ssize_t>(MARQUE_COPIE.size()) && lu.compare(0, MARQUE_COPIE.size(), MARQUE_COPIE) == 0;
}

Echec echec_temporaire(const std::string& raison) {
  return Echec(Erreur::interne("dossier temporaire impossible : " + raison));
}

}  // namespace

BaseTemporaire::~BaseTemporaire() {
  // An empty path means the object was moved from: the files, the lock and the folder are the new
  // owner's to remove.
  if (chemin_.empty()) return;
  effacer_base_temporaire(chemin_);
  std::error_code ec;
  // Removed while the lock is still held: until the close below, a concurrent
  // nettoyer_bases_temporaires fails to lock the mark and keeps out of this directory.
  std::filesystem::remove_all(dossier_, ec);
  if (verrou_ >= 0) ::close(verrou_);
  // The copies folder goes with its last copy; another one still in use keeps it.
  ::rmdir(dossier_.parent_path().c_str());
}

BaseTemporaire::BaseTemporaire(BaseTemporaire&& autre) noexcept
    : dossier_(std::move(autre.dossier_)), chemin_(std::move(autre.chemin_)), verrou_(autre.verrou_) {
  // A moved-from path has no guaranteed value, and the destructor decides by chemin_ being empty,
  // hence the explicit clears.
  autre.dossier_.clear();
  autre.chemin_.clear();
  autre.verrou_ = -1;
}

std::filesystem::path dossier_copies_temporaires() {
  std::error_code ec;
  auto racine = std::filesystem::temp_directory_path(ec);
  if (ec) racine = "/tmp";
  return racine / ("zarn-copies-" + std::to_string(::geteuid()));
}

Resultat<BaseTemporaire> chemin_base_temporaire() {
  const auto parent = dossier_copies_temporaires();
  std::string modele;
  // At most three tries (essai 0, 1, 2), and only ENOENT from mkdtemp leads to another: the parent
  // vanished after the check and must be made again.
  for (int essai = 0;; ++essai) {
    // EEXIST is accepted here because the next check decides whether the existing folder is this
    // user's own directory.
    if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return echec_temporaire(std::strerror(errno));
    if (!dossier_a_nous(parent, true))
      return echec_temporaire(parent.string() + " n'est pas un dossier réservé à Zarn");
    modele = (parent / "copie-XXXXXX").string();
    // mkdtemp creates the directory 0700: the copy of a project is the author's alone.
    if (::mkdtemp(modele.data())) break;
    // The last copy of another export may have removed the empty folder meanwhile.
    if (errno != ENOENT || essai == 2) return echec_temporaire(std::strerror(errno));
  }
  if (sodium_init() < 0) return Echec(Erreur::interne("libsodium indisponible"));
  unsigned char alea[12];
  randombytes_buf(alea, sizeof alea);
  // Two digits per byte and the final NUL: 12 random bytes give 24 digits in 25 characters.
  char hex[2 * sizeof alea + 1];
  sodium_bin2hex(hex, sizeof hex, alea, sizeof alea);
  std::filesystem::path dossier(modele);
  const auto marque = dossier / FICHIER_MARQUE_COPIE;
  // O_EXCL requires the mark to be new. The lock lasts as long as this descriptor, which goes into
  // the BaseTemporaire; O_CLOEXEC keeps an executed program from inheriting it and holding the
  // lock longer.
  int verrou = ::open(marque.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Locked before it is written: a start cleaning up meanwhile sees an unfinished mark and
  // leaves it; waiting for such a start's brief lock is fine.
  bool pret = verrou >= 0 && ::flock(verrou, LOCK_EX) == 0;
  pret = pret && ::write(verrou, MARQUE_COPIE.data(), MARQUE_COPIE.size()) == static_cast<ssize_t>(MARQUE_COPIE.size());
  if (!pret) {
    // Kept at once, since close and remove_all may overwrite errno before the message is built.
    const int e = errno;
    if (verrou >= 0) ::close(verrou);
    std::error_code ec;
    std::filesystem::remove_all(dossier, ec);
    return echec_temporaire(std::strerror(e));
  }
  // Only the database's name is composed here; no file is created under it.
  return BaseTemporaire(dossier, dossier / ("zarn-" + std::string(hex) + ".sqlite"), verrou);
}

void nettoyer_bases_temporaires() {
  namespace fs = std::filesystem;
  const auto parent = dossier_copies_temporaires();
  // Nothing is corrected during cleanup: a parent that is absent, a link, another user's or open
  // to others ends it here.
  if (!dossier_a_nous(parent, false)) return;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nom = it->path().filename().string();
    if (nom.size() != LONGUEUR_DOSSIER || !nom.starts_with(PREFIXE_DOSSIER)) continue;
    if (!dossier_a_nous(it->path(), false)) continue;
    // A directory without its mark may be a copy being made right now: left alone.
    const int marque = ::open((it->path() / FICHIER_MARQUE_COPIE).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (marque < 0) continue;
    // The lock is tried without waiting, so a copy in use is skipped at once. The mark is read
    // only after the lock is obtained, and remove_all runs with it held.
    if (::flock(marque, LOCK_EX | LOCK_NB) == 0 && marque_de_zarn(marque)) {
      std::error_code e;
      fs::remove_all(it->path(), e);
    }
    ::close(marque);
  }
  ::rmdir(parent.c_str());
}

// Removes the database and the companion files SQLite may leave beside it. Errors are ignored: a
// companion that does not exist is the ordinary case.
void effacer_base_temporaire(const std::filesystem::path& chemin) {
  std::error_code ec;
  std::filesystem::remove(chemin, ec);
  for (const char* suffixe : {"-journal", "-wal", "-shm"}) {
    auto compagnon = chemin;
    compagnon += suffixe;
    std::filesystem::remove(compagnon, ec);
  }
}

Resultat<std::int64_t> version_schema_main(Connexion& c) {
  try {
    // The main. prefix keeps the answer about the connection's own database even while kx is
    // attached.
    SQLite::Statement st(c, "PRAGMA main.user_version");
    if (!st.executeStep()) return 0;
    return lire_ligne_seule<std::int64_t>(st);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<void> attacher_kx(Connexion& c, const std::filesystem::path& chemin) {
  try {
    SQLite::Statement st(c, "ATTACH DATABASE ?1 AS kx");
    // Bound as a parameter, so a quote in the path cannot break the statement.
    st.bind(1, chemin.string());
    st.exec();
    return {};
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// Reports nothing, not even a failure, and uses the C call because a SQLiteCpp exception could not
// leave a noexcept function.
void detacher_kx(Connexion& c) noexcept { sqlite3_exec(c.poignee(), "DETACH DATABASE kx", nullptr, nullptr, nullptr); }

std::string guillemets(std::string_view nom) {
  std::string s = "\"";
  s += nom;
  s += '"';
  return s;
}

std::string liste_colonnes(const std::vector<std::string>& noms) {
  std::string s;
  for (const auto& n : noms) {
    if (!s.empty()) s += ", ";
    s += guillemets(n);
  }
  return s;
}

// The pointer leads into plan and holds only while that vector is neither changed nor destroyed;
// nullptr means the table is not planned.
const TableProjet* trouver_table(const std::vector<TableProjet>& plan, std::string_view nom) {
  for (const auto& t : plan)
    if (t.nom == nom) return &t;
  return nullptr;
}

// Copies no rows: it reads the schema and returns the tables to copy, in order. `schema` goes into
// the SQL text as it stands, since a schema name cannot be bound, so it must be a plain name such
// as main or kx.
Resultat<std::vector<TableProjet>> copier_tables_projet(Connexion& c, const std::string& schema) {
  try {
    std::vector<std::pair<std::string, std::string>> tables;
    {
      SQLite::Statement st(c, "SELECT name, sql FROM " + schema + ".sqlite_master WHERE type = 'table' ORDER BY name");
      while (st.executeStep()) {
        auto [nom, sql] = TRY(lire_ligne<std::string, TexteNul>(st));
        tables.emplace_back(std::move(nom), std::move(sql).value_or(""));
      }
    }
    std::vector<std::string> virtuelles;
    for (const auto& [nom, sql] : tables) {
      std::string debut;
      auto i = sql.find_first_not_of(" \t\n\r\f\v");
      // "CREATE VIRTUAL" has 14 characters, so that much of the uppercased statement is enough to
      // recognise a virtual table.
      if (i != std::string::npos)
        for (char ch : sql.substr(i, 14)) debut += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (commence_par(debut, "CREATE VIRTUAL")) virtuelles.push_back(nom);
    }
    static const std::set<std::string, std::less<>> EXCLUES = {"curseur",      "agent_fil",    "agent_choix",
                                                               "agent_action", "agent_annule", "agent_action_plus"};
    std::map<std::string, TableProjet> gardees;
    for (const auto& [nom, sql] : tables) {
      if (commence_par(nom, "sqlite_") || commence_par(nom, "synchro_") || EXCLUES.contains(nom)) continue;
      // A virtual table's storage tables are left out with it: for one named idx, idx_data goes
      // too, as does every other table whose name starts with idx_.
      bool virtuelle = false;
      for (const auto& v : virtuelles)
        if (nom == v || commence_par(nom, v + "_")) virtuelle = true;
      if (virtuelle) continue;
      TableProjet t;
      t.nom = nom;
      std::vector<std::pair<std::string, std::string>> cles;
      {
        SQLite::Statement st(c, "PRAGMA " + schema + ".table_info(\"" + nom + "\")");
        while (st.executeStep()) {
          std::string col = st.getColumn("name").getString();
          std::string type = st.getColumn("type").getString();
          if (egal_sans_casse(type, "blob")) t.colonnes_blob.push_back(col);
          if (st.getColumn("pk").getInt64() >= 1) cles.emplace_back(col, type);
          t.colonnes.push_back(std::move(col));
        }
      }
      // Only a single INTEGER key is recorded. With a composite or text key cle_primaire stays
      // empty, and condition_copie falls back on rowid.
      if (cles.size() == 1 && egal_sans_casse(cles[0].second, "integer")) t.cle_primaire = cles[0].first;
      {
        SQLite::Statement st(c, "PRAGMA " + schema + ".foreign_key_list(\"" + nom + "\")");
        while (st.executeStep())
          t.cles_etrangeres.emplace_back(st.getColumn("from").getString(), st.getColumn("table").getString());
      }
      gardees.emplace(nom, std::move(t));
    }
    // Closure from manga through references.
    std::set<std::string> ensemble;
    // Without a manga table the set stays empty, and so does the plan.
    if (gardees.contains("manga")) ensemble.insert("manga");
    // Repeats until a pass adds nothing, because names are visited alphabetically: if a refers to
    // b and b to manga, the first pass adds b, the second a, and the third ends the loop.
    for (bool ajout = true; ajout;) {
      ajout = false;
      for (const auto& [nom, t] : gardees) {
        if (ensemble.contains(nom)) continue;
        for (const auto& [col, parent] : t.cles_etrangeres)
          if (parent != nom && ensemble.contains(parent)) {
            ensemble.insert(nom);
            ajout = true;
            break;
          }
      }
    }
    // Waves: every table whose planned parents have all left the waiting list.
    std::vector<std::string> attente(ensemble.begin(), ensemble.end());
    std::vector<TableProjet> plan;
    while (!attente.empty()) {
      std::vector<std::string> vague;
      // attente does not change during this scan, so tables freed together do not refer to one
      // another. In the example above the waves are manga, then b, then a.
      for (const auto& nom : attente) {
        const auto& t = gardees.at(nom);
        bool libre = true;
        for (const auto& [col, parent] : t.cles_etrangeres)
          if (parent != nom && std::find(attente.begin(), attente.end(), parent) != attente.end()) libre = false;
        if (libre) vague.push_back(nom);
      }
      // Tables that refer to each other in a circle are never free. Taking the first name breaks
      // the circle and shortens the list each round, so the loop ends.
      if (vague.empty()) vague.push_back(attente.front());
      for (const auto& nom : vague) {
        attente.erase(std::find(attente.begin(), attente.end(), nom));
        // The moved-from entry is not read again: later scans look up only names still in attente.
        plan.push_back(std::move(gardees.at(nom)));
      }
    }
    return plan;
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

std::vector<std::string> condition_copie(const TableProjet& table, const std::vector<TableProjet>& plan) {
  std::vector<std::string> conditions;
  for (const auto& [col, parent] : table.cles_etrangeres) {
    if (parent == table.nom) continue;
    const TableProjet* p = trouver_table(plan, parent);
    // A parent outside the plan has no rows in kx to compare with, so its reference sets no
    // condition.
    if (!p) continue;
    const std::string cle = p->cle_primaire ? *p->cle_primaire : "rowid";
    // Gives, for example, "manga_id" IN (SELECT "id" FROM kx."manga"). The parent's rows must
    // already be in kx when this runs, which is why the plan's order matters.
    conditions.push_back(guillemets(col) + " IN (SELECT " + guillemets(cle) + " FROM kx." + guillemets(parent) + ")");
  }
  return conditions;
}

TransactionDifferee::TransactionDifferee(Connexion& c) : c_(c) {
  c_.exec("BEGIN DEFERRED");
  try {
    // SQLite drops this setting at each COMMIT or ROLLBACK, so it has to come after BEGIN.
    c_.exec("PRAGMA defer_foreign_keys = ON");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the transaction just begun is rolled
    // back here.
    sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

TransactionDifferee::~TransactionDifferee() {
  // SQLite may have ended the transaction itself after some errors, hence the check before
  // ROLLBACK; the C call cannot throw from a destructor.
  if (ouverte_ && c_.dans_transaction()) sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TransactionDifferee::valider() {
  c_.exec("COMMIT");
  // Reached only if COMMIT succeeded. When it throws, for instance over a reference still unmet,
  // ouverte_ stays true and the destructor rolls back.
  ouverte_ = false;
}

}  // namespace zarn

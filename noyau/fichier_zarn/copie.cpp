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
#include <chrono>
#include <cstring>
#include <map>
#include <set>

namespace zarn {

namespace {

bool egal_sans_casse(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool commence_par(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

constexpr const char* FICHIER_VERROU = "verrou";
constexpr std::string_view PREFIXE_TEMPORAIRE = "zarn-";
constexpr std::size_t LONGUEUR_TEMPORAIRE = 11;  // "zarn-" and mkdtemp's six characters
// A directory without its lock file is a leftover only once this old: the lock is created
// right after the directory.
constexpr auto AGE_SANS_VERROU = std::chrono::hours(1);

BaseTemporaire::~BaseTemporaire() {
  if (chemin_.empty()) return;
  effacer_base_temporaire(chemin_);
  std::error_code ec;
  std::filesystem::remove_all(dossier_, ec);
  if (verrou_ >= 0) ::close(verrou_);
}

BaseTemporaire::BaseTemporaire(BaseTemporaire&& autre) noexcept
    : dossier_(std::move(autre.dossier_)), chemin_(std::move(autre.chemin_)), verrou_(autre.verrou_) {
  autre.dossier_.clear();
  autre.chemin_.clear();
  autre.verrou_ = -1;
}

Resultat<BaseTemporaire> chemin_base_temporaire() {
  std::error_code ec;
  auto racine = std::filesystem::temp_directory_path(ec);
  if (ec) return Echec(Erreur::interne("dossier temporaire introuvable : " + ec.message()));
  std::string modele = (racine / "zarn-XXXXXX").string();
  // mkdtemp creates the directory 0700: the copy of a project is the author's alone.
  if (!::mkdtemp(modele.data()))
    return Echec(Erreur::interne(std::string("dossier temporaire impossible : ") + std::strerror(errno)));
  if (sodium_init() < 0) return Echec(Erreur::interne("libsodium indisponible"));
  unsigned char alea[12];
  randombytes_buf(alea, sizeof alea);
  char hex[2 * sizeof alea + 1];
  sodium_bin2hex(hex, sizeof hex, alea, sizeof alea);
  std::filesystem::path dossier(modele);
  int verrou = ::open((dossier / FICHIER_VERROU).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (verrou < 0 || ::flock(verrou, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if (verrou >= 0) ::close(verrou);
    std::error_code ec;
    std::filesystem::remove_all(dossier, ec);
    return Echec(Erreur::interne(std::string("dossier temporaire impossible : ") + std::strerror(e)));
  }
  return BaseTemporaire(dossier, dossier / ("zarn-" + std::string(hex) + ".sqlite"), verrou);
}

void nettoyer_bases_temporaires() {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto racine = fs::temp_directory_path(ec);
  if (ec) return;
  const uid_t moi = ::geteuid();
  for (fs::directory_iterator it(racine, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nom = it->path().filename().string();
    if (nom.size() != LONGUEUR_TEMPORAIRE || !nom.starts_with(PREFIXE_TEMPORAIRE)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != moi) continue;
    int verrou = ::open((it->path() / FICHIER_VERROU).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    bool abandonne;
    if (verrou >= 0) {
      abandonne = ::flock(verrou, LOCK_EX | LOCK_NB) == 0;
    } else {
      const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
      abandonne = errno == ENOENT && age > AGE_SANS_VERROU;
    }
    std::error_code e;
    if (abandonne) fs::remove_all(it->path(), e);
    if (verrou >= 0) ::close(verrou);
  }
}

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
    SQLite::Statement st(c, "PRAGMA main.user_version");
    if (!st.executeStep()) return 0;
    return st.getColumn(0).getInt64();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<void> attacher_kx(Connexion& c, const std::filesystem::path& chemin) {
  try {
    SQLite::Statement st(c, "ATTACH DATABASE ?1 AS kx");
    st.bind(1, chemin.string());
    st.exec();
    return {};
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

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

const TableProjet* trouver_table(const std::vector<TableProjet>& plan, std::string_view nom) {
  for (const auto& t : plan)
    if (t.nom == nom) return &t;
  return nullptr;
}

Resultat<std::vector<TableProjet>> copier_tables_projet(Connexion& c, const std::string& schema) {
  try {
    std::vector<std::pair<std::string, std::string>> tables;
    {
      SQLite::Statement st(c, "SELECT name, sql FROM " + schema + ".sqlite_master WHERE type = 'table' ORDER BY name");
      while (st.executeStep())
        tables.emplace_back(st.getColumn(0).getString(), st.getColumn(1).isNull() ? "" : st.getColumn(1).getString());
    }
    std::vector<std::string> virtuelles;
    for (const auto& [nom, sql] : tables) {
      std::string debut;
      auto i = sql.find_first_not_of(" \t\n\r\f\v");
      if (i != std::string::npos)
        for (char ch : sql.substr(i, 14)) debut += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (commence_par(debut, "CREATE VIRTUAL")) virtuelles.push_back(nom);
    }
    static const std::set<std::string, std::less<>> EXCLUES = {"curseur",      "agent_fil",    "agent_choix",
                                                               "agent_action", "agent_annule", "agent_action_plus"};
    std::map<std::string, TableProjet> gardees;
    for (const auto& [nom, sql] : tables) {
      if (commence_par(nom, "sqlite_") || commence_par(nom, "synchro_") || EXCLUES.contains(nom)) continue;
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
    if (gardees.contains("manga")) ensemble.insert("manga");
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
      for (const auto& nom : attente) {
        const auto& t = gardees.at(nom);
        bool libre = true;
        for (const auto& [col, parent] : t.cles_etrangeres)
          if (parent != nom && std::find(attente.begin(), attente.end(), parent) != attente.end()) libre = false;
        if (libre) vague.push_back(nom);
      }
      if (vague.empty()) vague.push_back(attente.front());
      for (const auto& nom : vague) {
        attente.erase(std::find(attente.begin(), attente.end(), nom));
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
    if (!p) continue;
    const std::string cle = p->cle_primaire ? *p->cle_primaire : "rowid";
    conditions.push_back(guillemets(col) + " IN (SELECT " + guillemets(cle) + " FROM kx." + guillemets(parent) + ")");
  }
  return conditions;
}

TransactionDifferee::TransactionDifferee(Connexion& c) : c_(c) {
  c_.exec("BEGIN DEFERRED");
  try {
    c_.exec("PRAGMA defer_foreign_keys = ON");
  } catch (...) {
    sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

TransactionDifferee::~TransactionDifferee() {
  if (ouverte_ && c_.dans_transaction()) sqlite3_exec(c_.poignee(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TransactionDifferee::valider() {
  c_.exec("COMMIT");
  ouverte_ = false;
}

}  // namespace zarn

#pragma once
// The machinery shared by export and import: a private temporary project database, its
// attachment as schema kx, and the plan of the tables that hold one project, parents first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

struct TableProjet {
  std::string nom;
  std::vector<std::string> colonnes;
  // (referencing column, parent table), in SQLite's order.
  std::vector<std::pair<std::string, std::string>> cles_etrangeres;
  std::vector<std::string> colonnes_blob;
  // The single INTEGER primary-key column, when there is one.
  std::optional<std::string> cle_primaire;
};

// A temporary database path inside a fresh owner-only directory of the copies folder. Dropping
// it removes the database, its -journal/-wal/-shm companions and the directory. The directory
// holds Zarn's mark, locked while the copy lives: a later start removes only marked directories
// whose lock nobody holds.
class BaseTemporaire {
 public:
  BaseTemporaire(std::filesystem::path dossier, std::filesystem::path chemin, int verrou)
      : dossier_(std::move(dossier)), chemin_(std::move(chemin)), verrou_(verrou) {}
  ~BaseTemporaire();
  BaseTemporaire(const BaseTemporaire&) = delete;
  BaseTemporaire& operator=(const BaseTemporaire&) = delete;
  BaseTemporaire(BaseTemporaire&& autre) noexcept;
  BaseTemporaire& operator=(BaseTemporaire&&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }
  // The private directory itself, for other short-lived files of the same work.
  const std::filesystem::path& dossier() const { return dossier_; }

 private:
  std::filesystem::path dossier_;
  std::filesystem::path chemin_;
  int verrou_ = -1;
};

// The folder that holds every temporary copy: "zarn-copies-<uid>" in the system's temporary
// folder, a directory of this user's that nobody else may enter. Zarn keeps nothing else there.
std::filesystem::path dossier_copies_temporaires();
// The mark file of a copy's directory and its exact text.
inline constexpr std::string_view FICHIER_MARQUE_COPIE = "zarn-copie";
inline constexpr std::string_view MARQUE_COPIE = "Zarn : copie temporaire d'un projet, effacée après usage.\n";

// "zarn-" + 24 lower-case hex digits + ".sqlite" inside a new mkdtemp directory "copie-XXXXXX" of
// the copies folder. The file itself is not created. Refused when the copies folder exists but
// is not a directory of this user's (a link, another user's).
Resultat<BaseTemporaire> chemin_base_temporaire();
void effacer_base_temporaire(const std::filesystem::path& chemin);
// Removes what a process killed part-way left behind, and only what Zarn can prove it made: in
// the copies folder, a directory of this user's holding Zarn's mark whose lock nobody holds.
// Nothing else in the temporary folder is ever touched.
void nettoyer_bases_temporaires();

// PRAGMA main.user_version.
Resultat<std::int64_t> version_schema_main(Connexion& c);
Resultat<void> attacher_kx(Connexion& c, const std::filesystem::path& chemin);
void detacher_kx(Connexion& c) noexcept;

// Detaches kx when it goes out of scope.
class KxAttache {
 public:
  explicit KxAttache(Connexion& c) : c_(c) {}
  ~KxAttache() { detacher_kx(c_); }
  KxAttache(const KxAttache&) = delete;
  KxAttache& operator=(const KxAttache&) = delete;

 private:
  Connexion& c_;
};

// The plan read from the schema of main (or of `schema`), parents before children.
Resultat<std::vector<TableProjet>> copier_tables_projet(Connexion& c, const std::string& schema = "main");

// "a", "b" with double quotes; names are not escaped further (they come from our schema).
std::string liste_colonnes(const std::vector<std::string>& noms);
std::string guillemets(std::string_view nom);
// The export's row conditions of one planned table (empty for manga).
std::vector<std::string> condition_copie(const TableProjet& table, const std::vector<TableProjet>& plan);
const TableProjet* trouver_table(const std::vector<TableProjet>& plan, std::string_view nom);

// A deferred transaction rolled back unless validated (BEGIN DEFERRED, foreign keys
// checked at COMMIT). For the export, which writes only into kx: the live database's write
// lock is never taken. Writes into the live database begin IMMEDIATE (TransactionEcriture).
class TransactionDifferee {
 public:
  explicit TransactionDifferee(Connexion& c);
  ~TransactionDifferee();
  TransactionDifferee(const TransactionDifferee&) = delete;
  TransactionDifferee& operator=(const TransactionDifferee&) = delete;
  void valider();

 private:
  Connexion& c_;
  bool ouverte_ = true;
};

}  // namespace zarn

#include "serveur/sauvegarde/copie.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "noyau/base/ligne.hpp"
#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/sauvegarde/dossier.hpp"

namespace zarn::sauvegarde {

namespace fs = std::filesystem;

namespace {

constexpr auto AGE_MAX = std::chrono::seconds(3600);

Erreur erreur_systeme(const std::string& quoi) { return Erreur::interne(quoi + " : " + std::strerror(errno)); }

// The folder, created owner-only; an existing one must be a real folder of this user's.
Resultat<void> preparer_dossier(const fs::path& dossier) {
  std::error_code ec;
  if (dossier.has_parent_path()) fs::create_directories(dossier.parent_path(), ec);
  if (ec) return Echec(Erreur::interne(ec.message()));
  if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) return Echec(erreur_systeme(dossier.string()));
  int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Echec(erreur_systeme(dossier.string()));
  struct stat st {};
  Resultat<void> r;
  if (::fstat(fd, &st) != 0)
    r = Echec(erreur_systeme(dossier.string()));
  else if (st.st_uid != ::geteuid())
    r = Echec(Erreur::interne(dossier.string() + " appartient à un autre utilisateur"));
  else if ((st.st_mode & 077) && ::fchmod(fd, 0700) != 0)
    r = Echec(erreur_systeme(dossier.string()));
  ::close(fd);
  return r;
}

// Syncs a file or a folder through a fresh descriptor.
bool synchroniser(const fs::path& p, int options) {
  int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | options);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

using BaseC = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

// The whole database as `source` reads it, page by page into the empty file `partiel`, in one
// backup step: one read transaction, so one consistent state, while the shared connection goes
// on writing to the log. The copy needs no journal of its own: it is synced once at the end, and
// a copy cut short is never renamed.
Resultat<void> copier_pages(Connexion& source, const fs::path& partiel) {
  sqlite3* brut = nullptr;
  const int ouverture = sqlite3_open_v2(partiel.c_str(), &brut,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  BaseC cible(brut, &sqlite3_close);
  if (ouverture != SQLITE_OK) return Echec(erreur_sqlite(brut, ouverture));
  if (int rc = sqlite3_exec(brut, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
      rc != SQLITE_OK)
    return Echec(erreur_sqlite(brut, rc));
  sqlite3_backup* copie = sqlite3_backup_init(brut, "main", source.poignee(), "main");
  if (!copie) return Echec(erreur_sqlite(brut, sqlite3_errcode(brut)));
  const int pas = sqlite3_backup_step(copie, -1);
  const int fin = sqlite3_backup_finish(copie);
  if (pas != SQLITE_DONE) return Echec(erreur_sqlite(brut, pas == SQLITE_OK ? SQLITE_ERROR : pas));
  if (fin != SQLITE_OK) return Echec(erreur_sqlite(brut, fin));
  if (int rc = sqlite3_close(cible.release()); rc != SQLITE_OK) return Echec(Erreur::base("fermeture de la copie"));
  // The pages carry the live file's write-ahead-log mark; a backup is a plain file, as a
  // VACUUM INTO copy is, readable without creating a log beside it.
  const unsigned char rollback[2] = {1, 1};
  int fd = ::open(partiel.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Echec(erreur_systeme(partiel.string()));
  const bool ecrit = ::pwrite(fd, rollback, sizeof rollback, 18) == static_cast<ssize_t>(sizeof rollback);
  const bool synchronise = ecrit && ::fsync(fd) == 0;
  const int erreur = errno;
  ::close(fd);
  errno = erreur;
  if (!synchronise) return Echec(erreur_systeme(partiel.string()));
  return {};
}

// The copy from `source`, a connection of its own on the live file, then the log folded in.
CopieFichier copier_depuis(Connexion& source, const fs::path& dossier) {
  CopieFichier r;
  r.resultat = [&]() -> Resultat<void> {
    TRY(preparer_dossier(dossier));
    fs::path chemin, partiel;
    try {
      SQLite::Statement stamp(source, "SELECT strftime('%Y%m%d-%H%M%f', 'now', 'localtime')");
      if (!stamp.executeStep()) return Echec(Erreur::base("horodatage vide"));
      std::string nom = "zarn-" + TRY(lire_ligne_seule<std::string>(stamp)) + ".sqlite";
      chemin = dossier / nom;
      partiel = dossier / (nom + std::string(SUFFIXE_PARTIEL));
      if (!utf8_valide(chemin.string())) return Echec(Erreur::interne("chemin de sauvegarde illisible"));
      // The name taken already: the same failure as a copy onto an existing file.
      if (fs::symlink_status(chemin).type() != fs::file_type::not_found)
        return Echec(Erreur::base("la sauvegarde " + nom + " existe déjà"));
    } catch (const SQLite::Exception& e) {
      return Echec(erreur_sql(e));
    }
    // Owner-only from its creation; SQLite writes into the empty file it finds.
    int fd = ::open(partiel.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Echec(erreur_systeme(partiel.string()));
    ::close(fd);
    if (auto copie = copier_pages(source, partiel); !copie) {
      ::unlink(partiel.c_str());
      return copie;
    }
    // Never over an existing name, even one that appeared meanwhile.
    if (::renameat2(AT_FDCWD, partiel.c_str(), AT_FDCWD, chemin.c_str(), RENAME_NOREPLACE) != 0) {
      auto e = errno == EEXIST ? Erreur::base("la sauvegarde " + chemin.filename().string() + " existe déjà")
                               : erreur_systeme(chemin.string());
      ::unlink(partiel.c_str());
      return Echec(e);
    }
    synchroniser(dossier, O_DIRECTORY);
    r.copie = true;
    try {
      // From the copy's connection too: requests go on reading while the log is folded in.
      SQLite::Statement point(source, "PRAGMA wal_checkpoint(TRUNCATE)");
      point.executeStep();
    } catch (const SQLite::Exception& e) {
      return Echec(erreur_sql(e));
    }
    return elaguer_sauvegardes(dossier);
  }();
  return r;
}

Resultat<std::unique_ptr<Connexion>> connexion_de_copie(const fs::path& fichier) {
  if (fichier.empty()) return Echec(Erreur::interne("base sans fichier"));
  auto source = TRY(ouvrir_connexion(fichier));
  try {
    // Pages only pass through: no need for the shared settings' large cache.
    source->exec("PRAGMA cache_size = -2048");
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  return source;
}

}  // namespace

CopieFichier copier_fichier_base(const fs::path& fichier, const fs::path& dossier) {
  auto source = connexion_de_copie(fichier);
  if (!source) return {false, Echec(source.error())};
  return copier_depuis(**source, dossier);
}

namespace {

Resultat<BasePartagee::Etat*> etat_de(const BasePartagee& base) {
  if (!base.etat_) return Echec(Erreur::interne("base non ouverte"));
  return base.etat_.get();
}

// The connection that makes the copies, kept open: its data_version moves with every commit of
// any other connection (the shared one, a sync cycle's, another program's), so that whatever
// reached the file is copied, and not with its own checkpoint after a copy, as it would if each
// copy opened a connection of its own. The caller holds the copies' mutex.
Resultat<Connexion*> connexion_copies(BasePartagee::Etat& etat) {
  if (!etat.connexion_copies) {
    etat.connexion_copies = TRY(connexion_de_copie(etat.chemin));
    etat.version_copiee.reset();
  }
  return etat.connexion_copies.get();
}

Resultat<std::int64_t> version_donnees(Connexion& c) {
  try {
    return c.execAndGet("PRAGMA data_version").getInt64();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// One copy, recording the file's version it holds; the caller holds the copies' mutex. The
// version is read before the copy's own read begins: a change committed in between is copied and
// yet counted as not copied, which can only cause one copy too many.
Resultat<void> copier(BasePartagee::Etat& etat, const fs::path& dossier) {
  auto* source = TRY(connexion_copies(etat));
  const std::int64_t version = TRY(version_donnees(*source));
  auto fichier = copier_depuis(*source, dossier);
  if (fichier.copie) etat.version_copiee = version;
  return std::move(fichier.resultat);
}

}  // namespace

Resultat<void> sauvegarder_base(const BasePartagee& base, const fs::path& dossier) {
  auto* etat = TRY(etat_de(base));
  std::lock_guard copies(etat->copies);
  return copier(*etat, dossier);
}

Resultat<void> copier_si_ancienne(const BasePartagee& base, const fs::path& dossier) {
  auto* etat = TRY(etat_de(base));
  std::lock_guard copies(etat->copies);
  bool due = true;
  if (auto liste = lister_sauvegardes(dossier); liste && !liste->empty()) {
    std::error_code ec;
    auto date = fs::last_write_time(liste->back(), ec);
    if (!ec) {
      auto maintenant = fs::file_time_type::clock::now();
      due = maintenant >= date && maintenant - date > AGE_MAX;
    }
  }
  const std::int64_t version = TRY(version_donnees(*TRY(connexion_copies(*etat))));
  if (!due) {
    etat->version_copiee = version;
    return {};
  }
  auto r = copier(*etat, dossier);
  // A failed start copy still decides: the first change after it is copied.
  if (!r && !etat->version_copiee) etat->version_copiee = version;
  return r;
}

Resultat<bool> copier_si_changee(const BasePartagee& base, const fs::path& dossier) {
  auto* etat = TRY(etat_de(base));
  std::lock_guard copies(etat->copies);
  auto* source = TRY(connexion_copies(*etat));
  if (etat->version_copiee && *etat->version_copiee == TRY(version_donnees(*source))) return false;
  TRY(copier(*etat, dossier));
  return true;
}

TacheCopies::TacheCopies(CopieBase copie, std::chrono::steady_clock::duration intervalle)
    : copie_(std::move(copie)), intervalle_(intervalle), fil_([this] { boucle(); }) {}

TacheCopies::~TacheCopies() {
  reveil_.terminer();
  fil_.join();
}

void TacheCopies::boucle() {
  if (auto depart = copier_si_ancienne(copie_.base, copie_.dossier); !depart)
    journal::erreur("zarn_serveur", "copie du démarrage impossible", {{"erreur", affichage_erreur(depart.error())}});
  for (;;) {
    if (reveil_.attendre_fin(intervalle_)) return;
    if (auto r = copier_si_changee(copie_.base, copie_.dossier); !r)
      journal::erreur("zarn_serveur", "copie de fond impossible", {{"erreur", affichage_erreur(r.error())}});
    ++passages_;
  }
}

Resultat<Sauvegardes> sauvegarder_maintenant(const BasePartagee& base, const fs::path& dossier) {
  TRY(sauvegarder_base(base, dossier));
  return etat_sauvegardes(dossier);
}

}  // namespace zarn::sauvegarde

#include "serveur/sauvegarde/copie.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/sauvegarde/dossier.hpp"

namespace zarn::sauvegarde {

namespace fs = std::filesystem;

namespace {

constexpr auto AGE_MAX = std::chrono::seconds(3600);

std::uint64_t total_changements(Connexion& c) {
  return static_cast<std::uint64_t>(sqlite3_total_changes64(c.poignee()));
}

Erreur erreur_systeme(const std::string& quoi) { return Erreur::interne(quoi + " : " + std::strerror(errno)); }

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

}  // namespace

// The copy is written under a name no listing takes for a backup, owner-only from its
// creation, synced, then renamed: a copy cut short by a crash is never counted, listed or
// taken for the newest.
Resultat<void> sauvegarder_base(Connexion& c, const fs::path& dossier) {
  TRY(preparer_dossier(dossier));
  fs::path chemin, partiel;
  try {
    auto& stamp = c.preparer("SELECT strftime('%Y%m%d-%H%M%f', 'now', 'localtime')");
    if (!stamp.executeStep()) return Echec(Erreur::base("horodatage vide"));
    std::string nom = "zarn-" + stamp.getColumn(0).getString() + ".sqlite";
    stamp.reset();
    chemin = dossier / nom;
    partiel = dossier / (nom + std::string(SUFFIXE_PARTIEL));
    if (!utf8_valide(chemin.string())) return Echec(Erreur::interne("chemin de sauvegarde illisible"));
    // The name taken already: the same failure as VACUUM INTO onto an existing file.
    if (fs::symlink_status(chemin).type() != fs::file_type::not_found)
      return Echec(Erreur::base("la sauvegarde " + nom + " existe déjà"));
    // VACUUM INTO writes into an empty file it finds, keeping its rights.
    int fd = ::open(partiel.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Echec(erreur_systeme(partiel.string()));
    ::close(fd);
    SQLite::Statement vacuum(c, "VACUUM INTO ?1");
    vacuum.bind(1, partiel.string());
    vacuum.exec();
  } catch (const SQLite::Exception& e) {
    if (!partiel.empty()) ::unlink(partiel.c_str());
    return Echec(erreur_sql(e));
  }
  if (!synchroniser(partiel, 0)) {
    auto e = erreur_systeme(partiel.string());
    ::unlink(partiel.c_str());
    return Echec(e);
  }
  // Never over an existing name, even one that appeared meanwhile.
  if (::renameat2(AT_FDCWD, partiel.c_str(), AT_FDCWD, chemin.c_str(), RENAME_NOREPLACE) != 0) {
    auto e = errno == EEXIST ? Erreur::base("la sauvegarde " + chemin.filename().string() + " existe déjà")
                             : erreur_systeme(chemin.string());
    ::unlink(partiel.c_str());
    return Echec(e);
  }
  synchroniser(dossier, O_DIRECTORY);
  try {
    SQLite::Statement point(c, "PRAGMA wal_checkpoint(TRUNCATE)");
    point.executeStep();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  return elaguer_sauvegardes(dossier);
}

Resultat<std::uint64_t> copier_si_ancienne(Connexion& c, const fs::path& dossier) {
  bool copier = true;
  if (auto liste = lister_sauvegardes(dossier); liste && !liste->empty()) {
    std::error_code ec;
    auto date = fs::last_write_time(liste->back(), ec);
    if (!ec) {
      auto maintenant = fs::file_time_type::clock::now();
      copier = maintenant >= date && maintenant - date > AGE_MAX;
    }
  }
  if (copier) TRY(sauvegarder_base(c, dossier));
  return total_changements(c);
}

Resultat<std::uint64_t> copier_si_changee(Connexion& c, const fs::path& dossier, std::uint64_t vus) {
  if (total_changements(c) != vus) TRY(sauvegarder_base(c, dossier));
  return total_changements(c);
}

TacheCopies::TacheCopies(CopieBase copie, std::chrono::steady_clock::duration intervalle)
    : copie_(std::move(copie)), intervalle_(intervalle), fil_([this] { boucle(); }) {}

TacheCopies::~TacheCopies() {
  {
    std::lock_guard l(verrou_);
    arret_ = true;
  }
  reveil_.notify_all();
  fil_.join();
}

void TacheCopies::boucle() {
  const auto dossier = copie_.dossier;
  std::uint64_t vus = 0;
  auto depart = avec_base(copie_.base, [&](Connexion& c) { return copier_si_ancienne(c, dossier); });
  if (depart) {
    vus = *depart;
  } else {
    journal::erreur("zarn_serveur", "copie du démarrage impossible", {{"erreur", affichage_erreur(depart.error())}});
  }
  for (;;) {
    {
      std::unique_lock l(verrou_);
      if (reveil_.wait_for(l, intervalle_, [this] { return arret_; })) return;
    }
    auto r = avec_base(copie_.base, [&](Connexion& c) { return copier_si_changee(c, dossier, vus); });
    if (r)
      vus = *r;
    else
      journal::erreur("zarn_serveur", "copie de fond impossible", {{"erreur", affichage_erreur(r.error())}});
    ++passages_;
  }
}

Resultat<Sauvegardes> sauvegarder_maintenant(Connexion& c, const fs::path& dossier) {
  TRY(sauvegarder_base(c, dossier));
  return etat_sauvegardes(dossier);
}

}  // namespace zarn::sauvegarde

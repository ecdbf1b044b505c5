/*
 * Vets a data directory and returns the refusal as text, or nothing when it passes. One check
 * works through a single open descriptor, so the owner and mode tests, the listing and the entry
 * lookups all concern the same directory even if its path is renamed meanwhile. The other goes by
 * path over the database and its companions, and stops at the first that has a second hard link.
 */
#include "serveur/lancement/donnees.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "noyau/base/base.hpp"
#include "noyau/droits_fichier.hpp"

namespace zarn::lancement {

namespace fs = std::filesystem;

namespace {

// The mask keeps nine permission bits, hence three octal digits: a directory's 040775 gives "775".
std::string droits(mode_t m) {
  char t[8];
  std::snprintf(t, sizeof t, "%03o", static_cast<unsigned>(m & 0777));
  return t;
}

std::string erreur_systeme(const std::string& quoi, int e) { return quoi + " : " + std::strerror(e); }

// Made owner-only without opening the file: the database and its log may be in use by another
// instance, and by this process's own connections in tests.
std::optional<std::string> restreindre(int dossier, const char* nom) {
  if (int e = restreindre_au_proprietaire(dossier, nom)) return erreur_systeme(std::string("droits de ") + nom, e);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> securiser_donnees(const fs::path& donnees) {
  const std::string nom = donnees.string();
  std::error_code ec;
  if (donnees.has_parent_path()) fs::create_directories(donnees.parent_path(), ec);
  if (ec) return "dossier de données " + nom + " : " + ec.message();
  // EEXIST passes because the open and the tests below then judge what already stands there; a
  // plain file fails on O_DIRECTORY.
  if (::mkdir(donnees.c_str(), 0700) != 0 && errno != EEXIST) return erreur_systeme("dossier de données " + nom, errno);

  int fd = ::open(donnees.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return erreur_systeme("dossier de données " + nom, errno);
  // Once this succeeds the stream owns fd and closedir closes it on every return; fd stays valid
  // for the calls below.
  std::unique_ptr<DIR, int (*)(DIR*)> dossier(::fdopendir(fd), ::closedir);
  if (!dossier) {
    // Saved first, since close may change errno; a failed fdopendir leaves fd for this function to
    // close.
    int e = errno;
    ::close(fd);
    return erreur_systeme("dossier de données " + nom, e);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return erreur_systeme("dossier de données " + nom, errno);
  const uid_t moi = ::geteuid();
  if (st.st_uid != moi)
    return "dossier de données " + nom + " : il appartient à un autre utilisateur (uid " + std::to_string(st.st_uid) +
           ")";
  // Only write bits refuse: 0775 & 022 leaves 020, while 0755 passes and keeps its mode.
  if (st.st_mode & (S_IWGRP | S_IWOTH))
    return "dossier de données " + nom + " : modifiable par le groupe ou les autres (droits " + droits(st.st_mode) +
           ") ; rendez-le privé (chmod 700) ou choisissez-en un autre avec ZARN_DONNEES";

  while (dirent* e = ::readdir(dossier.get())) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat se {};
    if (::fstatat(fd, e->d_name, &se, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry may vanish between readdir and fstatat; that is no error.
      if (errno == ENOENT) continue;
      return erreur_systeme(nom + "/" + e->d_name, errno);
    }
    if (S_ISLNK(se.st_mode)) return nom + "/" + e->d_name + " : lien symbolique refusé dans le dossier de données";
    if (se.st_uid != moi) return nom + "/" + e->d_name + " : appartient à un autre utilisateur";
    const bool est_dossier = S_ISDIR(se.st_mode);
    // 0644 & 077 leaves 044, so the entry is tightened; 0600 leaves 0. Subdirectories are
    // tightened but not entered.
    if ((S_ISREG(se.st_mode) || est_dossier) && (se.st_mode & 077))
      if (auto r = restreindre(fd, e->d_name)) return nom + "/" + *r;
  }
  return std::nullopt;
}

std::optional<std::string> verifier_base_sans_autre_nom(const fs::path& donnees) {
  const std::string base = (donnees / FICHIER_BASE).string();
  for (const char* suffixe : {"", "-wal", "-shm"}) {
    const std::string chemin = base + suffixe;
    struct stat st {};
    if (::lstat(chemin.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return erreur_systeme(chemin, errno);
    }
    if (st.st_nlink > 1)
      return chemin + " a " + std::to_string(st.st_nlink) +
             " noms (liens physiques) : deux dossiers de données qui partagent un fichier de la base y perdent des "
             "écritures. Zarn fermé, remplacez-le par une copie (cp " +
             FICHIER_BASE + suffixe + " copie && mv copie " + FICHIER_BASE + suffixe +
             "), ou retirez ses autres noms, puis relancez";
  }
  return std::nullopt;
}

}  // namespace zarn::lancement

#include "noyau/droits_fichier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace zarn {

int restreindre_au_proprietaire(int dossier, const char* nom) {
  // A path descriptor reads nothing and holds no lock: closing it leaves the process's locks on
  // the file as they are.
  const int fd = ::openat(dossier, nom, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  int e = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (!e && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && (st.st_mode & 077)) {
    // fchmod refuses a path descriptor; the descriptor's own entry under /proc names the file
    // it was opened on, whatever was put at its path since.
    const std::string par_descripteur = "/proc/self/fd/" + std::to_string(fd);
    if (::chmod(par_descripteur.c_str(), st.st_mode & 0700) != 0) e = errno;
  }
  ::close(fd);
  return e;
}

}  // namespace zarn

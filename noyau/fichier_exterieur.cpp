/*
 * Checks a file by its identity, then reads it through the very descriptor that was checked.
 * tenir_fichier_exterieur takes a path-only descriptor, compares it with the database's files and
 * hands it over in a FichierTenu. lire_fichier_exterieur reopens it through /proc for the actual
 * reading and applies the bound twice, to the recorded size and to the bytes that arrive.
 */
#include "noyau/fichier_exterieur.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace zarn {

namespace {

struct Descripteur {
  int fd;
  ~Descripteur() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool est_fichier_de_la_base(const struct stat& st, const std::filesystem::path& chemin_base) {
  // Without a database path there is nothing to compare with, so no file is refused on this
  // ground.
  if (chemin_base.empty()) return false;
  for (const char* suffixe : {"", "-wal", "-shm"}) {
    struct stat b {};
    const std::string p = chemin_base.string() + suffixe;
    // stat opens no descriptor on the database's files, so the comparison itself drops no lock; an
    // absent -wal or -shm simply does not match.
    if (::stat(p.c_str(), &b) == 0 && b.st_dev == st.st_dev && b.st_ino == st.st_ino) return true;
  }
  return false;
}

FichierTenu::~FichierTenu() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FichierTenu::chemin() const { return "/proc/self/fd/" + std::to_string(fd_); }

tl::expected<FichierTenu, RefusLecture> tenir_fichier_exterieur(const std::filesystem::path& chemin,
                                                                const std::filesystem::path& chemin_base) {
  using R = RefusLecture;
  Descripteur repere{::open(chemin.c_str(), O_PATH | O_CLOEXEC)};
  if (repere.fd < 0) return tl::unexpected(R::Introuvable);
  struct stat st {};
  if (::fstat(repere.fd, &st) != 0 || !S_ISREG(st.st_mode)) return tl::unexpected(R::Introuvable);
  if (est_fichier_de_la_base(st, chemin_base)) return tl::unexpected(R::BaseVive);
  // exchange leaves -1 behind, so repere's destructor does not close the descriptor FichierTenu
  // now owns.
  return FichierTenu(std::exchange(repere.fd, -1), static_cast<std::uint64_t>(st.st_size));
}

tl::expected<std::string, RefusLecture> lire_fichier_exterieur(const std::filesystem::path& chemin,
                                                               const std::filesystem::path& chemin_base,
                                                               std::uint64_t limite) {
  using R = RefusLecture;
  auto repere = tenir_fichier_exterieur(chemin, chemin_base);
  if (!repere) return tl::unexpected(repere.error());
  if (repere->taille() > limite) return tl::unexpected(R::TropGrand);
  // Non-blocking: a special file never hangs the caller (it was a regular file a moment ago).
  const Descripteur fd{::open(repere->chemin().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (fd.fd < 0) return tl::unexpected(R::Introuvable);
  std::string octets;
  octets.reserve(static_cast<std::size_t>(std::min(repere->taille(), limite) + 1));
  char tampon[1 << 16];
  while (octets.size() <= limite) {
    // One byte past the bound is allowed in, which is how growth shows: with limite at 10 and a
    // file grown to 15, the read asks for 11, and 11 is over 10.
    const auto demande = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof tampon, limite + 1 - octets.size()));
    const ssize_t n = ::read(fd.fd, tampon, demande);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(R::Introuvable);
    }
    if (n == 0) break;
    octets.append(tampon, static_cast<std::size_t>(n));
  }
  // The file grew past the bound since it was looked at.
  if (octets.size() > limite) return tl::unexpected(R::TropGrand);
  return octets;
}

}  // namespace zarn

#pragma once
// Reading a file that the author or a setting names while the database is open. SQLite's locks
// belong to the process: closing any other descriptor of the database, its -wal or its -shm drops
// every lock this process holds on it, and another program may then delete the log under us. Such
// a file is refused before a descriptor of it is ever opened.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <tl/expected.hpp>

namespace zarn {

// True when `st` is the database at `chemin_base`, its -wal or its -shm as they are now (same
// device and inode), whatever name or link, symbolic or hard, led to it.
bool est_fichier_de_la_base(const struct stat& st, const std::filesystem::path& chemin_base);

enum class RefusLecture : std::uint8_t {
  Introuvable,  // missing, not a regular file, or unreadable
  BaseVive,     // one of the live database's files
  TropGrand,    // over the bound given
};

// A regular file held, once checked, by a path-only descriptor (O_PATH opens nothing, and closing
// it drops no lock). `chemin()` names that very file for code that opens files by name (a library):
// whatever the name it was found under leads to since, it opens the file that was checked.
class FichierTenu {
 public:
  FichierTenu(int descripteur, std::uint64_t taille) : fd_(descripteur), taille_(taille) {}
  FichierTenu(FichierTenu&& autre) noexcept : fd_(autre.fd_), taille_(autre.taille_) { autre.fd_ = -1; }
  FichierTenu& operator=(FichierTenu&&) = delete;
  FichierTenu(const FichierTenu&) = delete;
  FichierTenu& operator=(const FichierTenu&) = delete;
  ~FichierTenu();

  // "/proc/self/fd/<n>": valid in this process while the object lives.
  std::string chemin() const;
  std::uint64_t taille() const { return taille_; }

 private:
  int fd_;
  std::uint64_t taille_;
};

// The file at `chemin` (links followed), held as above; refused when it is not a regular file or
// is one of the live database's files.
tl::expected<FichierTenu, RefusLecture> tenir_fichier_exterieur(const std::filesystem::path& chemin,
                                                                const std::filesystem::path& chemin_base);

// The whole regular file, never more than `limite` bytes (nor more memory): every reader names
// its bound, so that a huge or sparse file costs nothing. Read through a descriptor of the very
// file tenir_fichier_exterieur checked: a name swapped in between changes nothing.
tl::expected<std::string, RefusLecture> lire_fichier_exterieur(const std::filesystem::path& chemin,
                                                               const std::filesystem::path& chemin_base,
                                                               std::uint64_t limite);

}  // namespace zarn

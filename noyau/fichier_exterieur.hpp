#pragma once
// Reading a file that the author or a setting names while the database is open. SQLite's locks
// belong to the process: closing any other descriptor of the database, its -wal or its -shm drops
// every lock this process holds on it, and another program may then delete the log under the open
// connection. Such a file is refused before a descriptor of it is ever opened.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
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

// The whole regular file, never more than `limite` bytes. It is looked at through a path-only
// descriptor first (O_PATH opens nothing, and closing it drops no lock), then read through a
// descriptor of that very file: a name swapped in between changes nothing.
tl::expected<std::string, RefusLecture> lire_fichier_exterieur(const std::filesystem::path& chemin,
                                                               const std::filesystem::path& chemin_base,
                                                               std::optional<std::uint64_t> limite = std::nullopt);

}  // namespace zarn

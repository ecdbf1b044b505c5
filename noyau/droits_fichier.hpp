#pragma once
// Owner-only modes set without opening the file for reading or writing. Closing any ordinary
// descriptor of a file drops every POSIX lock the process holds on it, those of SQLite's
// connections included, after which SQLite believes nobody else uses the database: a live
// database file must never be opened outside SQLite.
#include <sys/types.h>

namespace zarn {

// Clears the group and other bits of `nom` (relative to the folder descriptor `dossier`, or
// AT_FDCWD) when it is a regular file or a folder, never following a link. 0 when done or
// nothing to do, else the errno.
int restreindre_au_proprietaire(int dossier, const char* nom);

}  // namespace zarn

#pragma once
// While a large value (a picture, its change's text) is written or read, the connection keeps few
// of the database's pages in memory: SQLite would otherwise keep every page of the value in its
// cache beside the value itself, up to the connection's whole cache. Pages written go to the log
// early instead; pages read are read again if needed.
#include <cstddef>

#include "noyau/base/pragma_tenu.hpp"

namespace zarn::synchro {

// From this size a value is large.
inline constexpr std::size_t VALEUR_GRANDE = 1u << 20;

// The connection's cache bounded for the guard's life (2 MiB: the pragma's negative form counts
// KiB), as it was after.
class PagesBornees : PragmaTenu {
 public:
  explicit PagesBornees(Connexion& c) : PragmaTenu(c, "cache_size", -2048) {}
};

}  // namespace zarn::synchro

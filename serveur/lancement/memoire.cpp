/*
 * Applies the arena limit through glibc's mallopt, a process-wide setting.
 */
#include "serveur/lancement/memoire.hpp"

#include <malloc.h>

namespace zarn::lancement {

void regler_memoire() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace zarn::lancement

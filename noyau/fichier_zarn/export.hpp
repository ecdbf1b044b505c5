#pragma once
// One manga of the live database turned into the bytes of a project file.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

// On a connection to the live database: the shared one under its lock, or one of its own
// (ouvrir_a_part) so that requests go on meanwhile. The live database is only read; its
// pictures are read again, and checked, while the archive is written.
Resultat<std::string> exporter_projet(Connexion& c, std::int64_t manga_id);

// The manga's sync uuid, or "local-<id>" when it was never registered.
Resultat<std::string> uuid_manga(Connexion& c, std::int64_t manga_id);

// Unix milliseconds; 0 for a clock set before 1970.
std::int64_t maintenant_ms();

}  // namespace zarn

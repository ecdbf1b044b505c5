#pragma once
// A scene's text column as its stored bytes, for word counts: the TEXT type is checked, the
// UTF-8 pass of the typed reader is not made over a text that may be long.
#include <cstddef>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"

namespace zarn {

// Valid until the statement moves.
struct OctetsTexte {
  std::string_view octets;
};

template <>
struct LectureColonne<OctetsTexte> {
  static Resultat<OctetsTexte> lire(const SQLite::Column& c) {
    if (c.getType() != SQLite::TEXT)
      return Echec(
          Erreur::base("scène : colonne « " + std::string(c.getName()) + " » hors de son type", SQLITE_MISMATCH));
    return OctetsTexte{{static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes())}};
  }
};

}  // namespace zarn

#pragma once
// A world picture written straight into the database of a stopped program, as an older version
// stored it: no cleaning of this version recorded for it.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"

namespace zarn::test {

inline std::int64_t stocker_image_svg(Connexion& c, const std::string& nom, const std::string& octets) {
  SQLite::Statement st(c,
                       "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                       "VALUES ((SELECT min(id) FROM manga), ?1, 'image/svg+xml', 400, 300, 'import', ?2)");
  st.bind(1, nom);
  st.bind(2, octets.data(), static_cast<int>(octets.size()));
  st.exec();
  return c.getLastInsertRowid();
}

}  // namespace zarn::test

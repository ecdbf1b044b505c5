#pragma once
// The SQL texts of each table the structure workshop names, written out in full: the table name
// of a statement is always one of these constants, never a word from a request.
#include "serveur/atelier_structure/etat.hpp"

namespace zarn {

struct SqlTable {
  const char* verifier;      // ?1 id, ?2 manga
  const char* rang_suivant;  // ?1 manga; the four ordered lists only
  const char* retirer;       // ?1 id, ?2 manga
  const char* ordre;         // ?1 manga: the ids in list order
  const char* rang;          // ?1 id, ?2 the new rang
};

inline const SqlTable& sql_table(TableAtelier table) {
#define ZARN_LISTE(t)                                                                                            \
  SqlTable {                                                                                                     \
    "SELECT id FROM " t " WHERE id = ?1 AND manga_id = ?2",                                                      \
        "SELECT COALESCE(MAX(rang), 0) + 1 FROM " t " WHERE manga_id = ?1",                                      \
        "DELETE FROM " t " WHERE id = ?1 AND manga_id = ?2",                                                     \
        "SELECT id FROM " t " WHERE manga_id = ?1 ORDER BY rang, id", "UPDATE " t " SET rang = ?2 WHERE id = ?1" \
  }
#define ZARN_AUTRE(t) \
  SqlTable { "SELECT id FROM " t " WHERE id = ?1 AND manga_id = ?2", nullptr, nullptr, nullptr, nullptr }
  static const SqlTable TABLES[] = {
      ZARN_LISTE("atelier_lieu"),    ZARN_LISTE("atelier_symbole"), ZARN_LISTE("atelier_revelation"),
      ZARN_LISTE("atelier_echange"), ZARN_AUTRE("scene"),           ZARN_AUTRE("lore_fiche"),
  };
#undef ZARN_LISTE
#undef ZARN_AUTRE
  return TABLES[static_cast<std::size_t>(table)];
}

}  // namespace zarn

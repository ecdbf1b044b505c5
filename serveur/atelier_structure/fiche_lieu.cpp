/*
 * Looks up a manga's place sheet by name, inserts one when none matches, and answers its id either
 * way.
 */
#include "serveur/atelier_structure/fiche_lieu.hpp"

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

// " Port " finds "port", but SQLite's lower only folds ASCII, so "École" and "école" stay two
// sheets.
constexpr const char* SQL_TROUVER =
    "SELECT id FROM lore_fiche WHERE manga_id = ?1 AND genre = 'lieu'\n"
    "               AND lower(trim(nom)) = lower(trim(?2)) ORDER BY id LIMIT 1";
constexpr const char* SQL_CREER = "INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (?1, 'lieu', ?2)";

}  // namespace

Resultat<std::int64_t> trouver_ou_creer_fiche_lieu(Connexion& c, std::int64_t manga_id, std::string_view nom) {
  {
    auto& st = c.preparer(SQL_TROUVER);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, std::string(nom));
    if (st.executeStep()) return lire_ligne_seule<std::int64_t>(st);
  }
  auto& st = c.preparer(SQL_CREER);
  st.bind(1, manga_id);
  st.bind(2, std::string(nom));
  st.exec();
  // Has to follow the insert directly: another insert on this connection would change the answer.
  return c.getLastInsertRowid();
}

}  // namespace zarn

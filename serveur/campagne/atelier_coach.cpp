/*
 * Reads four lists of one manga's structure workshop into a single AtelierCoach, one query after
 * another on the caller's connection. Each loop takes its columns by position, so a query's column
 * order and the member order of the matching struct must change together. A manga without rows
 * gives empty lists, not an error.
 */
#include "serveur/campagne/atelier_coach.hpp"

namespace zarn {

namespace {

// The id settles equal ranks, so the order stays the same from one reading to the next.
constexpr const char* SQL_LIEUX =
    "SELECT nom, role, reflet, changement FROM atelier_lieu WHERE manga_id = ?1 ORDER BY rang, id";
// The join counts an appearance only if its scene exists; a symbol without one still gets its row,
// with 0.
constexpr const char* SQL_SYMBOLES =
    "SELECT sy.nom, sy.debut, sy.fin,\n"
    "       (SELECT COUNT(*) FROM atelier_apparition a JOIN scene s ON s.id = a.scene_id WHERE a.symbole_id = sy.id)\n"
    "FROM atelier_symbole sy WHERE sy.manga_id = ?1 ORDER BY sy.rang, sy.id";
constexpr const char* SQL_REVELATIONS =
    "SELECT texte, force FROM atelier_revelation WHERE manga_id = ?1 ORDER BY rang, id";
// The left join keeps a character who has no voice row, and COALESCE turns the missing columns
// into empty texts.
constexpr const char* SQL_VOIX =
    "SELECT f.nom, COALESCE(v.maniere, ''), COALESCE(v.mots, ''), COALESCE(v.tics, ''), COALESCE(v.jamais, '')\n"
    "FROM fiche f LEFT JOIN atelier_voix v ON v.fiche_id = f.id AND v.manga_id = f.manga_id\n"
    "WHERE f.manga_id = ?1 AND f.genre = 'personnage' ORDER BY f.id";

}  // namespace

Resultat<AtelierCoach> lire_atelier_coach(Connexion& c, std::int64_t manga_id) {
  AtelierCoach a;
  {
    auto& st = c.preparer(SQL_LIEUX);
    st.bind(1, manga_id);
    while (st.executeStep())
      a.lieux.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                         st.getColumn(3).getString()});
  }
  {
    auto& st = c.preparer(SQL_SYMBOLES);
    st.bind(1, manga_id);
    while (st.executeStep())
      a.symboles.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                            static_cast<std::size_t>(st.getColumn(3).getInt64())});
  }
  {
    auto& st = c.preparer(SQL_REVELATIONS);
    st.bind(1, manga_id);
    while (st.executeStep()) a.revelations.push_back({st.getColumn(0).getString(), st.getColumn(1).getInt64()});
  }
  {
    auto& st = c.preparer(SQL_VOIX);
    st.bind(1, manga_id);
    while (st.executeStep())
      a.voix.push_back({st.getColumn(0).getString(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                        st.getColumn(3).getString(), st.getColumn(4).getString()});
  }
  return a;
}

}  // namespace zarn

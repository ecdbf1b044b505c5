#pragma once
// Fixture of the two workshops' tests: the scene fixture (a real database, the real server on an
// ephemeral port) and rows of sheets, ideas and lore sheets written straight into the tables.
#include <cstdint>
#include <string>

#include "types/json.hpp"

#include "serveur/scenes/tests/scenes_outils.hpp"

namespace zarn::test {

inline std::int64_t inserer(const BaseProjets& b, const std::string& sql, std::initializer_list<std::string> valeurs) {
  auto r = avec_base(b.base, [&](Connexion& c) -> std::int64_t {
    SQLite::Statement st(c, sql);
    int i = 1;
    for (const auto& v : valeurs) st.bind(i++, v);
    st.exec();
    return c.getLastInsertRowid();
  });
  if (!r) throw std::runtime_error(debug_erreur(r.error()) + " : " + sql);
  return *r;
}

// A character sheet ("personnage") or a universe sheet ("univers").
inline std::int64_t fiche(const BaseProjets& b, std::int64_t manga, const std::string& genre, const std::string& nom) {
  return inserer(b, "INSERT INTO fiche (manga_id, genre, nom) VALUES (" + std::to_string(manga) + ", ?1, ?2)",
                 {genre, nom});
}

// An idea of the project with its workshop columns as stored.
inline std::int64_t idee(const BaseProjets& b, std::int64_t manga, const std::string& texte,
                         const std::string& statut = "carnet", const std::string& reste = {}) {
  const std::int64_t id = inserer(b,
                                  "INSERT INTO idee (manga_id, texte, origine, statut, valide_par_auteur, cree_le) "
                                  "VALUES (" +
                                      std::to_string(manga) + ", ?1, 'auteur', ?2, 1, '2024-05-01T10:00:00Z')",
                                  {texte, statut});
  if (!reste.empty()) b.sql("UPDATE idee SET " + reste + " WHERE id = " + std::to_string(id));
  return id;
}

inline std::int64_t lore(const BaseProjets& b, std::int64_t manga, const std::string& genre, const std::string& nom) {
  return inserer(b, "INSERT INTO lore_fiche (manga_id, genre, nom) VALUES (" + std::to_string(manga) + ", ?1, ?2)",
                 {genre, nom});
}

// The body a screen sends over the record it read now: `corps` (an object, or the array of its
// values) with the version of the page's record that `choisir` picks from the workshop's page,
// unless the body names one already.
template <class Choisir>
std::string avec_version_lue(const ServeurScenes& e, std::int64_t manga, const std::string& corps, Choisir choisir) {
  auto j = json::lire(corps);
  if (!j || (j->is_object() && j->contains("version"))) return corps;
  const auto page = json::lire(e.get("/api/mangas/" + std::to_string(manga) + "/atelier").corps);
  if (!page || !page->is_object()) return corps;
  const json::Json version = choisir(*page)["version"];
  if (j->is_array())
    j->push_back(version);
  else if (j->is_object())
    (*j)["version"] = version;
  return json::ecrire(*j);
}

}  // namespace zarn::test

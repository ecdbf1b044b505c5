#include "serveur/scenes/scene.hpp"

#include <algorithm>
#include <functional>
#include <limits>

#include <sqlite3.h>

#include "noyau/base/lectures.hpp"
#include "types/casse.hpp"
#include "types/mots.hpp"

namespace zarn {

namespace {

// One column list for both readers, positions 0 to 14.
#define COLONNES_SCENE                                                                           \
  "SELECT id, chapitre_id, rang, titre, but, conflit, changement, trame, texte, objectif_mots, " \
  "charge, parcours, opposant, plan, retournement "

constexpr const char* SQL_LISTE = COLONNES_SCENE "FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_UNE = COLONNES_SCENE "FROM scene WHERE manga_id = ?1 AND id = ?2";
constexpr const char* SQL_NOMBRE = "SELECT count(*) FROM scene WHERE manga_id = ?1";
constexpr const char* SQL_TITRES = "SELECT id, titre FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_RANG_MAX = "SELECT MAX(rang) FROM scene WHERE manga_id = ?1";
constexpr const char* SQL_CREER = "INSERT INTO scene (manga_id, chapitre_id, rang, titre) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* SQL_RETIRER = "DELETE FROM scene WHERE manga_id = ?1 AND id = ?2";

Erreur colonne_hors_type(const SQLite::Statement& st, int i) {
  return Erreur::base(std::string("scène : colonne « ") + st.getColumnName(i) + " » hors de son type", SQLITE_MISMATCH);
}

Resultat<std::string> texte_colonne(const SQLite::Statement& st, int i) {
  const auto col = st.getColumn(i);
  if (col.getType() != SQLITE_TEXT) return Echec(colonne_hors_type(st, i));
  return std::string(static_cast<const char*>(col.getBlob()), static_cast<std::size_t>(col.getBytes()));
}

template <class E>
Resultat<E> entier_colonne(const SQLite::Statement& st, int i) {
  const auto col = st.getColumn(i);
  if (col.getType() != SQLITE_INTEGER) return Echec(colonne_hors_type(st, i));
  const std::int64_t v = col.getInt64();
  if (v < static_cast<std::int64_t>(std::numeric_limits<E>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<E>::max()))
    return Echec(colonne_hors_type(st, i));
  return static_cast<E>(v);
}

enum class Texte { Garde, Omis };

// One row of the fifteen columns; the word count straight on the stored bytes, which `octets`
// is left pointing at (valid until the statement moves).
Resultat<Scene> scene_depuis_ligne(const SQLite::Statement& st, Texte texte, std::string_view& octets) {
  Scene s;
  const auto col_texte = st.getColumn(8);
  if (col_texte.getType() != SQLITE_TEXT) return Echec(colonne_hors_type(st, 8));
  octets =
      std::string_view(static_cast<const char*>(col_texte.getBlob()), static_cast<std::size_t>(col_texte.getBytes()));
  if (texte == Texte::Garde) s.texte = std::string(octets);
  s.id = TRY(entier_colonne<std::int64_t>(st, 0));
  if (!st.getColumn(1).isNull()) s.chapitre_id = TRY(entier_colonne<std::int64_t>(st, 1));
  s.rang = TRY(entier_colonne<std::int64_t>(st, 2));
  s.titre = TRY(texte_colonne(st, 3));
  s.but = TRY(texte_colonne(st, 4));
  s.conflit = TRY(texte_colonne(st, 5));
  s.changement = TRY(texte_colonne(st, 6));
  s.trame = TRY(texte_colonne(st, 7));
  s.parcours = TRY(texte_colonne(st, 11));
  s.opposant = TRY(texte_colonne(st, 12));
  s.plan = TRY(texte_colonne(st, 13));
  s.retournement = TRY(texte_colonne(st, 14));
  s.charge = TRY(entier_colonne<std::int8_t>(st, 10));
  const std::uint64_t mots = compter_mots(octets);
  s.mots = static_cast<std::uint32_t>(std::min<std::uint64_t>(mots, std::numeric_limits<std::uint32_t>::max()));
  s.objectif_mots = TRY(entier_colonne<std::uint32_t>(st, 9));
  return s;
}

Resultat<Scene> scene_depuis_ligne(const SQLite::Statement& st) {
  std::string_view octets;
  return scene_depuis_ligne(st, Texte::Garde, octets);
}

template <class Visiteur>
Resultat<void> parcourir(Connexion& c, std::int64_t manga_id, Texte texte, Visiteur&& visiter) {
  auto& st = c.preparer(SQL_LISTE);
  st.bind(1, manga_id);
  std::string_view octets;
  while (st.executeStep()) visiter(TRY(scene_depuis_ligne(st, texte, octets)), octets);
  return {};
}

Resultat<std::vector<Scene>> lister(Connexion& c, std::int64_t manga_id, Texte texte) {
  std::vector<Scene> scenes;
  TRY(parcourir(c, manga_id, texte, [&](Scene&& s, std::string_view) { scenes.push_back(std::move(s)); }));
  return scenes;
}

}  // namespace

Resultat<std::vector<Scene>> lister_scenes(Connexion& c, std::int64_t manga_id) {
  return lister(c, manga_id, Texte::Garde);
}

Resultat<std::vector<Scene>> lister_scenes_sans_texte(Connexion& c, std::int64_t manga_id) {
  return lister(c, manga_id, Texte::Omis);
}

Resultat<std::vector<TitreScene>> lister_titres_scenes(Connexion& c, std::int64_t manga_id) {
  std::vector<TitreScene> titres;
  auto& st = c.preparer(SQL_TITRES);
  st.bind(1, manga_id);
  while (st.executeStep()) titres.push_back({TRY(entier_colonne<std::int64_t>(st, 0)), TRY(texte_colonne(st, 1))});
  return titres;
}

Resultat<std::size_t> nombre_scenes(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_NOMBRE);
  st.bind(1, manga_id);
  st.executeStep();
  const auto n = static_cast<std::size_t>(st.getColumn(0).getInt64());
  st.reset();
  return n;
}

Resultat<void> parcourir_scenes(Connexion& c, std::int64_t manga_id,
                                const std::function<void(const Scene&, std::string_view texte)>& visiter) {
  return parcourir(c, manga_id, Texte::Omis, visiter);
}

Resultat<Scene> lire_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id) {
  auto& st = c.preparer(SQL_UNE);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  auto scene = scene_depuis_ligne(st);
  st.reset();  // no read left open across the caller's writes
  return scene;
}

Resultat<Scene> creer_scene(Connexion& c, std::int64_t manga_id, const NouvelleScene& nouvelle) {
  TRY(lire_manga(c, manga_id));
  const std::string_view titre = retirer_blancs_unicode(nouvelle.titre);
  if (titre.empty()) return Echec(Erreur::refuse(std::string(PHRASE_TITRE_SCENE)));
  TRY(verifier_chapitre_du_manga(c, manga_id, nouvelle.chapitre_id));

  // One past the highest rang, read here rather than in SQL: a rang at the 64-bit limit (a change
  // may set any value) stays there instead of turning the sum into a REAL the table refuses.
  std::int64_t rang = 1;
  {
    auto& st = c.preparer(SQL_RANG_MAX);
    st.bind(1, manga_id);
    if (st.executeStep() && !st.getColumn(0).isNull()) {
      const std::int64_t max = st.getColumn(0).getInt64();
      rang = max == std::numeric_limits<std::int64_t>::max() ? max : max + 1;
    }
    st.reset();
  }

  auto& ins = c.preparer(SQL_CREER);
  ins.bind(1, manga_id);
  lier(ins, 2, nouvelle.chapitre_id);
  ins.bind(3, rang);
  ins.bind(4, std::string(titre));
  ins.exec();
  return lire_scene(c, manga_id, c.getLastInsertRowid());
}

Resultat<std::vector<Scene>> retirer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id) {
  TRY(lire_scene(c, manga_id, scene_id));
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  st.exec();
  return lister_scenes(c, manga_id);
}

}  // namespace zarn

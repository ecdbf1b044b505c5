/*
 * Reads, creates and removes the scenes of a manga in the database. Full rows go through
 * scene_depuis_ligne, which checks the column types, counts the words on the stored bytes and
 * copies the text only when asked; the listing and the visiting functions share one loop over it,
 * while the titles and the number of scenes have narrower queries. A creation or a removal makes
 * its checks first, then reads its result back, so the caller gets what the table holds.
 * Statements come from the connection, and a view of the text lasts only until its statement
 * moves.
 */
#include "serveur/scenes/scene.hpp"

#include <algorithm>
#include <functional>
#include <limits>

#include <sqlite3.h>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/scenes/octets_texte.hpp"
#include "types/casse.hpp"
#include "types/mots.hpp"

namespace zarn {

namespace {

// One column list for both readers, positions 0 to 14.
#define COLONNES_SCENE                                                                           \
  "SELECT id, chapitre_id, rang, titre, but, conflit, changement, trame, texte, objectif_mots, " \
  "charge, parcours, opposant, plan, retournement "

// The id breaks ties between equal ranks, so the order is the same at each read. SQL_ORDRE in
// modification.cpp must sort the same way, or a move would swap with another neighbour than the
// one shown.
constexpr const char* SQL_LISTE = COLONNES_SCENE "FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_UNE = COLONNES_SCENE "FROM scene WHERE manga_id = ?1 AND id = ?2";
constexpr const char* SQL_NOMBRE = "SELECT count(*) FROM scene WHERE manga_id = ?1";
constexpr const char* SQL_TITRES = "SELECT id, titre FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
// On a manga without scenes this still gives one row, holding NULL.
constexpr const char* SQL_RANG_MAX = "SELECT MAX(rang) FROM scene WHERE manga_id = ?1";
// The columns not named here take the defaults of the table.
constexpr const char* SQL_CREER = "INSERT INTO scene (manga_id, chapitre_id, rang, titre) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* SQL_RETIRER = "DELETE FROM scene WHERE manga_id = ?1 AND id = ?2";

enum class Texte { Garde, Omis };

// An integer column whose table bounds it (CHECK) to E's range.
template <class E>
Resultat<E> dans_le_type(std::int64_t v, std::string_view colonne) {
  // Compared in 64 bits before narrowing: 128 for an int8_t is an error here, where a bare cast
  // would turn it into -128.
  if (v < static_cast<std::int64_t>(std::numeric_limits<E>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<E>::max()))
    return Echec(Erreur::base("scène : colonne « " + std::string(colonne) + " » hors de son type", SQLITE_MISMATCH));
  return static_cast<E>(v);
}

// One row of the fifteen columns; the word count straight on the stored bytes, which `octets`
// is left pointing at (valid until the statement moves).
Resultat<Scene> scene_depuis_ligne(const SQLite::Statement& st, Texte texte, std::string_view& octets) {
  // The names and the types follow COLONNES_SCENE by position. Most columns are plain strings, so
  // two swapped names would still compile and silently exchange their fields.
  auto [id, chapitre_id, rang, titre, but, conflit, changement, trame, corps, objectif_mots, charge, parcours, opposant,
        plan, retournement] = TRY((lire_ligne<std::int64_t, EntierNul, std::int64_t, std::string, std::string,
                                              std::string, std::string, std::string, OctetsTexte, std::int64_t,
                                              std::int64_t, std::string, std::string, std::string, std::string>(st)));
  Scene s;
  // Set whether or not the text is kept, since the word count and the visitors read from this
  // view.
  octets = corps.octets;
  if (texte == Texte::Garde) s.texte = std::string(octets);
  s.id = id;
  s.chapitre_id = chapitre_id;
  s.rang = rang;
  s.titre = std::move(titre);
  s.but = std::move(but);
  s.conflit = std::move(conflit);
  s.changement = std::move(changement);
  s.trame = std::move(trame);
  s.parcours = std::move(parcours);
  s.opposant = std::move(opposant);
  s.plan = std::move(plan);
  s.retournement = std::move(retournement);
  s.charge = TRY(dans_le_type<std::int8_t>(charge, "charge"));
  const std::uint64_t mots = compter_mots(octets);
  // A count beyond 32 bits stays at the maximum instead of wrapping round to a small number.
  s.mots = static_cast<std::uint32_t>(std::min<std::uint64_t>(mots, std::numeric_limits<std::uint32_t>::max()));
  s.objectif_mots = TRY(dans_le_type<std::uint32_t>(objectif_mots, "objectif_mots"));
  return s;
}

// For a single scene: the text is copied into it, so nothing in the result depends on the
// statement and the view can be dropped.
Resultat<Scene> scene_depuis_ligne(const SQLite::Statement& st) {
  std::string_view octets;
  return scene_depuis_ligne(st, Texte::Garde, octets);
}

// A template so that the visitor can either take the scene over, as lister does, or look at it by
// const reference. The bytes given with it die at the next step; a visitor that keeps them must
// copy them. A row that fails to read stops the walk with its error, after earlier rows were
// already visited.
template <class Visiteur>
Resultat<void> parcourir(Connexion& c, std::int64_t manga_id, Texte texte, Visiteur&& visiter) {
  auto& st = c.preparer(SQL_LISTE);
  const RemiseAZero raz(st);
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
  // Does not go through scene_depuis_ligne: no text is read and no words are counted.
  auto& st = c.preparer(SQL_TITRES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [id, titre] = TRY((lire_ligne<std::int64_t, std::string>(st)));
    titres.push_back({id, std::move(titre)});
  }
  return titres;
}

Resultat<std::size_t> nombre_scenes(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_NOMBRE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // The result needs no test, as count(*) gives exactly one row even when nothing matches.
  st.executeStep();
  const auto n = static_cast<std::size_t>(TRY(lire_ligne_seule<std::int64_t>(st)));
  return n;
}

Resultat<void> parcourir_scenes(Connexion& c, std::int64_t manga_id,
                                const std::function<void(const Scene&, std::string_view texte)>& visiter) {
  // Omis leaves the scene's own text empty, and the visitor finds it in the view beside it.
  return parcourir(c, manga_id, Texte::Omis, visiter);
}

Resultat<Scene> lire_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id) {
  auto& st = c.preparer(SQL_UNE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  // Kept as a result, without TRY, so that the reset below also happens when the row cannot be
  // read.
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
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    if (st.executeStep()) {
      // NULL means no scene yet, and rang keeps its 1. With ranks 2 and 7 the new scene gets 8:
      // gaps are not filled.
      if (const auto max = TRY(lire_ligne_seule<EntierNul>(st)))
        rang = *max == std::numeric_limits<std::int64_t>::max() ? *max : *max + 1;
    }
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
  // A DELETE that matches no row succeeds, so this read is what turns an absent scene into a not
  // found error.
  TRY(lire_scene(c, manga_id, scene_id));
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, manga_id);
  st.bind(2, scene_id);
  st.exec();
  return lister_scenes(c, manga_id);
}

}  // namespace zarn

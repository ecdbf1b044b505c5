/*
 * Reads the story skeleton of a manga from the database in story order and answers questions of
 * place about it. Each reader runs a constant statement under a RemiseAZero guard and turns its
 * rows into plain structs. The arcs loaded by lister_arcs_et_chapitres then feed arc_du_niveau and
 * partie_du_niveau, which only walk the vectors, so their answers are as old as that load.
 */
#include "serveur/communs/ordre.hpp"

#include <unordered_map>

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

// Arcs inside a part are left out, as their rang does not count at the top level. Parts at 1 and 4
// with a lone arc at 2 give 5: gaps are not filled.
constexpr const char* SQL_RANG_SUIVANT_HAUT =
    "SELECT COALESCE(MAX(r), 0) + 1 FROM ("
    "SELECT rang AS r FROM arc WHERE manga_id = ?1 AND partie_id IS NULL "
    "UNION ALL SELECT rang FROM partie WHERE manga_id = ?1)";
// The letter is also the tie-break: 'a' sorts before 'p', which puts an arc before a part of equal
// rang.
constexpr const char* SQL_HAUT =
    "SELECT 'a', id, rang FROM arc WHERE manga_id = ?1 AND partie_id IS NULL "
    "UNION ALL SELECT 'p', id, rang FROM partie WHERE manga_id = ?1 ORDER BY 3, 1, 2";
// The LEFT JOIN keeps arcs without a part; their p columns are NULL and the order falls back to
// a.rang.
constexpr const char* SQL_ARCS =
    "SELECT a.id, a.rang, a.titre, a.partie_id, a.resume FROM arc a LEFT JOIN partie p ON p.id = a.partie_id "
    "WHERE a.manga_id = ?1 ORDER BY " ORDRE_ARCS;
// Sorted across the whole manga, not arc by arc: handing the rows out in this order still leaves
// each arc's own chapters sorted.
constexpr const char* SQL_CHAPITRES =
    "SELECT ch.id, ch.arc_id, ch.rang, ch.titre, ch.resume, ch.marque FROM chapitre ch JOIN arc a ON a.id = ch.arc_id "
    "WHERE a.manga_id = ?1 ORDER BY ch.rang, ch.id";
constexpr const char* SQL_POSITION =
    "SELECT " POSITION_CHAPITRE
    " FROM chapitre ch JOIN arc a ON a.id = ch.arc_id LEFT JOIN partie p ON p.id = a.partie_id "
    "WHERE ch.id = ?1 AND a.manga_id = ?2";
constexpr const char* SQL_ARC_DU_MANGA = "SELECT 1 FROM arc WHERE id = ?1 AND manga_id = ?2";

// The pointer leads into the caller's vector, so it holds only while that vector is left
// unchanged.
const ArcLu* arc_du_chapitre(const std::vector<ArcLu>& arcs, std::int64_t chapitre_id) {
  for (const auto& a : arcs)
    for (const auto& ch : a.chapitres)
      if (ch.id == chapitre_id) return &a;
  return nullptr;
}

const ArcLu* arc_par_id(const std::vector<ArcLu>& arcs, std::int64_t arc_id) {
  for (const auto& a : arcs)
    if (a.id == arc_id) return &a;
  return nullptr;
}

}  // namespace

void champs_json(EcrivainJson& e, const ChapitreLu& ch) {
  e("id", ch.id);
  e("arc_id", ch.arc_id);
  e("rang", ch.rang);
  e("titre", ch.titre);
  e("resume", ch.resume);
  e("marque", ch.marque);
}

void champs_json(EcrivainJson& e, const ArcLu& a) {
  e("id", a.id);
  e("rang", a.rang);
  e("titre", a.titre);
  e("chapitres", a.chapitres);
  e("partie_id", a.partie_id);
  e("resume", a.resume);
}

Resultat<std::int64_t> rang_suivant_haut(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_RANG_SUIVANT_HAUT);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // The result needs no test: an aggregate without GROUP BY gives one row even when no arc or part
  // matches.
  st.executeStep();
  return lire_ligne_seule<std::int64_t>(st);
}

Resultat<std::vector<Place>> lister_haut(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_HAUT);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<Place> haut;
  while (st.executeStep()) {
    const auto [genre, id, rang] = TRY(lire_ligne<std::string_view, std::int64_t, std::int64_t>(st));
    haut.push_back({genre == "p" ? NiveauPlace::Partie : NiveauPlace::Arc, id});
  }
  return haut;
}

Resultat<std::vector<ArcLu>> lister_arcs_et_chapitres(Connexion& c, std::int64_t manga_id) {
  std::vector<ArcLu> arcs;
  // Maps an arc id to its position in the vector, not to its address, because emplace_back may
  // move the elements.
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    auto& st = c.preparer(SQL_ARCS);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [id, rang, titre, partie_id, resume] =
          TRY(lire_ligne<std::int64_t, std::int64_t, std::string, EntierNul, std::string>(st));
      ArcLu& a = arcs.emplace_back();
      a.id = id;
      a.rang = rang;
      a.titre = std::move(titre);
      a.partie_id = partie_id;
      a.resume = std::move(resume);
      index.emplace(a.id, arcs.size() - 1);
    }
  }
  auto& st = c.preparer(SQL_CHAPITRES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [id, arc_id, rang, titre, resume, marque] = TRY(
        lire_ligne<std::int64_t, std::int64_t, std::int64_t, std::string, std::string, std::optional<std::string_view>>(
            st));
    ChapitreLu ch;
    ch.id = id;
    ch.arc_id = arc_id;
    ch.rang = rang;
    ch.titre = std::move(titre);
    ch.resume = std::move(resume);
    if (marque) ch.marque = lire_etat_chapitre(*marque);
    // A chapter whose arc was not in the first result is dropped; it never creates an arc.
    if (auto it = index.find(ch.arc_id); it != index.end()) arcs[it->second].chapitres.push_back(std::move(ch));
  }
  return arcs;
}

Resultat<std::optional<PositionChapitre>> position_chapitre(Connexion& c, std::int64_t manga_id,
                                                            std::int64_t chapitre_id) {
  auto& st = c.preparer(SQL_POSITION);
  const RemiseAZero raz(st);
  st.bind(1, chapitre_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return std::optional<PositionChapitre>();
  return TRY(lire_position(st, 0));
}

Resultat<PositionChapitre> lire_position(SQLite::Statement& st, int k) {
  // The order must match both POSITION_CHAPITRE and the struct, whose comparison runs field by
  // field. At rang 2, a lone arc starts (2, false, 0) and a part (2, true, its id), so the arc
  // comes first.
  const auto [rang_haut, dans_partie, partie_id, rang_arc, arc_id, rang_chapitre, chapitre_id] = TRY(
      lire_fragment<std::int64_t, bool, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>(st, k));
  return PositionChapitre{rang_haut, dans_partie, partie_id, rang_arc, arc_id, rang_chapitre, chapitre_id};
}

Resultat<bool> verifier_element_structure(Connexion& c, std::int64_t manga_id, std::int64_t arc_id) {
  auto& st = c.preparer(SQL_ARC_DU_MANGA);
  const RemiseAZero raz(st);
  st.bind(1, arc_id);
  st.bind(2, manga_id);
  return st.executeStep();
}

std::optional<Place> arc_du_niveau(const std::vector<ArcLu>& arcs, NiveauPlace niveau, std::int64_t id) {
  switch (niveau) {
    // A part may hold several arcs, so it has no single one to give.
    case NiveauPlace::Partie: return std::nullopt;
    case NiveauPlace::Arc: return Place{NiveauPlace::Arc, id};
    case NiveauPlace::Chapitre:
      if (const ArcLu* a = arc_du_chapitre(arcs, id)) return Place{NiveauPlace::Arc, a->id};
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Place> partie_du_niveau(const std::vector<ArcLu>& arcs, NiveauPlace niveau, std::int64_t id) {
  const ArcLu* a = nullptr;
  switch (niveau) {
    case NiveauPlace::Partie: return Place{NiveauPlace::Partie, id};
    case NiveauPlace::Arc: a = arc_par_id(arcs, id); break;
    case NiveauPlace::Chapitre: a = arc_du_chapitre(arcs, id); break;
  }
  // None both for an arc or chapter that is not in the loaded arcs and for an arc that stands
  // outside any part.
  if (a == nullptr || !a->partie_id) return std::nullopt;
  return Place{NiveauPlace::Partie, *a->partie_id};
}

}  // namespace zarn

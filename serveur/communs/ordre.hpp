#pragma once
// The one story order of the skeleton and its readers. Parts and the arcs outside any part share
// the top level, by rang, an arc before a part at an equal rang, then the smaller id; the arcs of
// a part sit at the part's place, by rang then id; chapters follow their arc, by rang then id.
// Removals leave gaps and equal rangs; readers rely on this order, never on consecutive values.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/place.hpp"
#include "types/enumerations.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

// The ORDER BY clause of every reader that lists arcs (alias a) joined to their part (LEFT JOIN
// partie p ON p.id = a.partie_id) in story order; chapters add ch.rang, ch.id after it. A macro
// so that the statements that use it stay constant texts.
#define ORDRE_ARCS "COALESCE(p.rang, a.rang), p.id IS NOT NULL, COALESCE(p.id, 0), a.rang, a.id"
// The seven columns of a chapter's story position (alias ch), in PositionChapitre's order.
#define POSITION_CHAPITRE ORDRE_ARCS ", ch.rang, ch.id"
// The same order backwards: the last chapter in story order first.
#define POSITION_CHAPITRE_INVERSE                                                               \
  "COALESCE(p.rang, a.rang) DESC, p.id IS NOT NULL DESC, COALESCE(p.id, 0) DESC, a.rang DESC, " \
  "a.id DESC, ch.rang DESC, ch.id DESC"

struct ChapitreLu {
  std::int64_t id = 0;
  std::int64_t arc_id = 0;
  std::int64_t rang = 0;
  std::string titre;
  std::string resume;
  std::optional<EtatChapitre> marque;
};

struct ArcLu {
  std::int64_t id = 0;
  std::int64_t rang = 0;
  std::string titre;
  std::vector<ChapitreLu> chapitres;  // by rang, then id
  std::optional<std::int64_t> partie_id;
  std::string resume;
};

// {"id","arc_id","rang","titre","resume","marque"}
void champs_json(EcrivainJson& e, const ChapitreLu& ch);
// {"id","rang","titre","chapitres","partie_id","resume"}: the arc list of the story views.
void champs_json(EcrivainJson& e, const ArcLu& a);

// A chapter's story position; positions compare field by field in the story order.
struct PositionChapitre {
  std::int64_t rang_haut = 0;
  bool dans_partie = false;
  std::int64_t partie_id = 0;
  std::int64_t rang_arc = 0;
  std::int64_t arc_id = 0;
  std::int64_t rang_chapitre = 0;
  std::int64_t chapitre_id = 0;
  auto operator<=>(const PositionChapitre&) const = default;
};
inline bool est_avant(const PositionChapitre& a, const PositionChapitre& b) { return a < b; }
// The position read from seven columns of a row, from `premiere` on (selected as POSITION_CHAPITRE).
Resultat<PositionChapitre> lire_position(SQLite::Statement& ligne, int premiere);

// One more than the highest top-level rang (parts and part-less arcs), 1 when there is none.
Resultat<std::int64_t> rang_suivant_haut(Connexion& c, std::int64_t manga_id);
// The top level in story order.
Resultat<std::vector<Place>> lister_haut(Connexion& c, std::int64_t manga_id);
// Every arc of the manga in story order with its chapters, in exactly two queries.
Resultat<std::vector<ArcLu>> lister_arcs_et_chapitres(Connexion& c, std::int64_t manga_id);
// None when the chapter does not exist or its arc is another manga's.
Resultat<std::optional<PositionChapitre>> position_chapitre(Connexion& c, std::int64_t manga_id,
                                                            std::int64_t chapitre_id);
// Whether the arc is one of the manga's; a missing arc is an answer, not an error.
Resultat<bool> verifier_element_structure(Connexion& c, std::int64_t manga_id, std::int64_t arc_id);

// Lookups in arcs already loaded: the arc of a level (an arc is its own arc, unchecked; a
// chapter's arc when the chapter is there) and the part of a level (a part is its own, unchecked).
std::optional<Place> arc_du_niveau(const std::vector<ArcLu>& arcs, NiveauPlace niveau, std::int64_t id);
std::optional<Place> partie_du_niveau(const std::vector<ArcLu>& arcs, NiveauPlace niveau, std::int64_t id);

}  // namespace zarn

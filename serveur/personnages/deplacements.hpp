#pragma once
// Moving and removing parts, arcs and chapters. A move rewrites every scope it touched to the
// rangs 1..n in the new order; removals of arcs and chapters leave gaps. Each runs in one write
// transaction; the caller reloads the view it answers with on the same locked connection.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/place.hpp"

namespace zarn {

struct Deplacement {
  Place quoi;
  std::optional<Place> dans;  // none: the element's natural scope (its arc, or the top level)
  std::uint64_t index = 0;    // 0-based, counted once the element is out of the target scope
};

// Takes every occurrence of the element out, then inserts it at min(index, size).
template <class T>
void placer_dans_liste(std::vector<T>& liste, const T& element, std::uint64_t index) {
  std::erase(liste, element);
  const auto position = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(index, liste.size()));
  liste.insert(liste.begin() + position, element);
}

// The element checks come first (Introuvable, before any transaction), then the container's kind
// (Refuse, rolled back): a chapter goes into an arc, an arc into a part or the top level, a part
// only into the top level.
Resultat<void> deplacer_element(Connexion& c, std::int64_t manga_id, const Deplacement& d);

// The part's arcs take its slot at the top level, in their order, and leave it; the ideas placed
// on the part itself lose their place.
Resultat<void> retirer_partie(Connexion& c, std::int64_t manga_id, std::int64_t partie_id);
// The ideas placed on the arc or its chapters go to the arc's part (or lose their place at the
// top level), then the arc goes with its chapters.
Resultat<void> retirer_arc(Connexion& c, std::int64_t manga_id, std::int64_t arc_id);
// The ideas placed on the chapter go to its arc, then the chapter goes.
Resultat<void> retirer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id);
// The removal of any level, after the element check.
Resultat<void> retirer_niveau(Connexion& c, std::int64_t manga_id, const Place& place);

// Lifts the ideas placed on an arc (and its chapters) or a chapter one level up; nothing for a
// part. Runs inside the caller's transaction.
Resultat<void> remonter_idees_placees(Connexion& c, NiveauPlace niveau, std::int64_t id);

}  // namespace zarn

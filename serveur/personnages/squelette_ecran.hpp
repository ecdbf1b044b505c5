#pragma once
// Arcs and chapters as the characters screen makes them: a new arc is always top-level, a new
// chapter always names its arc, titles are trimmed but never cut, and an arc of another manga
// named in a body is a refusal, not a missing element. The routes reload the characters map.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

struct NouveauChapitre {
  std::int64_t arc_id = 0;
  std::string titre;
};

struct NouvelArc {
  std::string titre;
};

// The manga, then the arc ("Cet arc n'existe pas dans ce manga."), then the title; last of its arc.
Resultat<void> creer_chapitre(Connexion& c, std::int64_t manga_id, const NouveauChapitre& n);
// The chapter, then the title; another arc is checked last and the chapter goes to its end.
Resultat<void> changer_chapitre(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id,
                                const NouveauChapitre& n);
// Last of the top level.
Resultat<void> creer_arc(Connexion& c, std::int64_t manga_id, const NouvelArc& n);
// Keeps the arc's part, rang and summary.
Resultat<void> retitrer_arc(Connexion& c, std::int64_t manga_id, std::int64_t arc_id, const NouvelArc& n);

}  // namespace zarn

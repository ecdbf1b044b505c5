#pragma once
// What the rebound and the recap tell the model about an open work session: the project, its
// sheets, the notebook and the project's context, read under one lock; and the user message both
// send, which numbers the notebook ideas by position (the recap's model names ideas by that
// number).
#include <cstdint>
#include <string>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/idees/seance.hpp"

namespace zarn {

struct ContexteSeance {
  MangaLu manga;
  std::vector<Fiche> fiches;  // by genre, then name
  Seance seance;
  std::vector<Idee> carnet;  // the session's ideas still in the notebook, by id
  std::string contexte;      // the project context, within the budget the notebook leaves
};

// The session guard first (so a missing project is refused like a closed session), then the
// reads. Only reads.
Resultat<ContexteSeance> charger_contexte_seance(const BasePartagee& base, std::int64_t manga_id,
                                                 std::int64_t seance_id);

// The context's budget: 12000 characters less each idea's length plus 30, never under 3000.
std::size_t budget_contexte_seance(const std::vector<Idee>& carnet);

// The project context for the model within that budget; the sheets the notebook names count as
// cited.
Resultat<std::string> texte_contexte_seance(Connexion& c, std::int64_t manga_id, const std::vector<Fiche>& fiches,
                                            const std::vector<Idee>& carnet);

// The profile, the context, then the notebook: "n. [qui] texte" per idea, numbered from 1.
std::string texte_carnet(const MangaLu& manga, const std::string& contexte, const std::vector<Idee>& carnet);

}  // namespace zarn

#pragma once
// The overview of the whole project in the agent's context: the author's own answers to six key
// steps of the guided path, the arcs in story order, and the names of every sheet not shown yet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/requetes_contexte.hpp"
#include "serveur/communs/texte_borne.hpp"

namespace zarn {

struct MotAuteur {
  std::string_view titre;  // the step's lesson title
  std::string texte;
};

// For each of heros.faiblesse, heros.desir, autres.adversaire, monde.prix, histoire.revelation and
// histoire.equilibre, the answer attached last among those whose idea is still filed.
Resultat<std::vector<MotAuteur>> essentiel_auteur(Connexion& c, std::int64_t manga_id);

// "## L'essentiel, dans les mots de l'auteur" then "## Les arcs", under the ceiling `plafond`.
Resultat<void> sections_essentiel_et_arcs(Connexion& c, std::int64_t manga_id, TexteBorne& borne,
                                          const std::vector<ArcCompte>& arcs, const ResumesParSujet& resumes,
                                          std::size_t plafond);

// The sheets not in `fiches_montrees`, by name only, most filed ideas first: the characters, then
// the universe sheets, each group on one line that keeps 40 characters of the rest free.
void ligne_autres_noms(TexteBorne& borne, const std::vector<Fiche>& fiches,
                       const std::unordered_map<std::int64_t, std::size_t>& idees_par_fiche,
                       const std::unordered_set<std::int64_t>& fiches_montrees);

}  // namespace zarn

#pragma once
// The candidate table of an analysis turned into its entities: one-word names folded into the
// one longer name they belong to (Jean into Jean Valmont), noise dropped (a common word that
// opens sentences, a heading in capitals), and each entity given its kind, a confidence, the
// doubt to show the author, an id and a passage; then the relations between the characters.
#include <string>
#include <utility>
#include <vector>

#include "import/entites/extracteur.hpp"
#include "types/import.hpp"

namespace zarn::manuscrit {

struct EntitesTrouvees {
  std::vector<Entite> entites;
  std::vector<RelationTrouvee> relations;
};

// Changes the candidates in place (merges) and leaves the facts and events alone.
EntitesTrouvees regrouper_entites(Extracteur& ex);

// The form to show: the most frequent among those not all in capitals, else the most frequent;
// the earlier one between equals. Empty for no form.
std::string meilleure_graphie(const std::vector<std::pair<std::string, std::uint32_t>>& graphies);

}  // namespace zarn::manuscrit

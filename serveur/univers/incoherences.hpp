#pragma once
// The consistency checker: where the lore contradicts itself or the story. Pure: it reads only
// its arguments, never fails, and gives the same hints for the same world.
#include <string_view>
#include <vector>

#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// The hints in check order and, within a check, in the order of its loop. `histoire` is the
// text of corpus_mots_cles.
std::vector<Incoherence> incoherences_univers(const Univers& monde, std::string_view histoire);

}  // namespace zarn::univers

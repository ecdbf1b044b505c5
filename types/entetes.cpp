/*
 * Finds and counts HTTP headers by scanning the list in order, with one shared name comparison
 * that ignores case.
 */
#include "types/entetes.hpp"

#include <boost/algorithm/string/predicate.hpp>

namespace zarn {

bool meme_nom_entete(std::string_view a, std::string_view b) noexcept { return boost::iequals(a, b); }

const std::string* chercher_entete(const Entetes& entetes, std::string_view nom) noexcept {
  // The returned pointer aims into the list, so changing or destroying the list can invalidate it.
  for (const auto& [n, v] : entetes)
    if (meme_nom_entete(n, nom)) return &v;
  return nullptr;
}

std::size_t compter_entetes(const Entetes& entetes, std::string_view nom) noexcept {
  std::size_t n = 0;
  for (const auto& e : entetes) n += meme_nom_entete(e.first, nom) ? 1 : 0;
  return n;
}

}  // namespace zarn

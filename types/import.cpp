/*
 * Compares names without regard to ASCII case and folds one entity of an analysis into another.
 * The merge first takes the absorbed entity out of the list, then combines names, counts and first
 * chapter, and last redirects the relations and collapses them. Entity ids, not list positions,
 * tie relations to entities.
 */
#include "types/import.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace zarn::manuscrit {

bool meme_nom_ascii(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return bas(x) == bas(y);
  });
}

void fusionner_entites(Analyse& a, std::uint32_t garde, std::uint32_t absorbe) {
  if (garde == absorbe) return;
  const auto par_id = [&](std::uint32_t id) {
    return std::find_if(a.entites.begin(), a.entites.end(), [&](const Entite& e) { return e.id == id; });
  };
  auto it_a = par_id(absorbe);
  if (it_a == a.entites.end() || par_id(garde) == a.entites.end()) return;
  // Taken out before `garde` is looked up again, because erasing shifts later entities and would
  // leave an earlier reference pointing at the wrong one.
  Entite absorbee = std::move(*it_a);
  a.entites.erase(it_a);
  Entite& g = *par_id(garde);

  const auto ajouter_alias = [&](const std::string& nom) {
    if (meme_nom_ascii(nom, g.nom)) return;
    for (const auto& al : g.alias)
      if (meme_nom_ascii(nom, al)) return;
    g.alias.push_back(nom);
  };
  ajouter_alias(absorbee.nom);
  for (const auto& al : absorbee.alias) ajouter_alias(al);
  g.occurrences += absorbee.occurrences;
  g.repliques += absorbee.repliques;
  if (!g.premiere)
    g.premiere = absorbee.premiere;
  else if (absorbee.premiere)
    g.premiere = std::min(*g.premiere, *absorbee.premiere);
  if (g.description.empty()) g.description = std::move(absorbee.description);
  g.doute.reset();

  // Redirecting comes first, since it creates the loops and repeated pairs removed below: merging
  // 2 into 1 turns 1→2 into 1→1 and 2→3 into 1→3.
  for (auto& r : a.relations) {
    if (r.de == absorbe) r.de = garde;
    if (r.vers == absorbe) r.vers = garde;
  }
  std::erase_if(a.relations, [](const RelationTrouvee& r) { return r.de == r.vers; });
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> premiere_de_paire;
  std::vector<RelationTrouvee> gardees;
  gardees.reserve(a.relations.size());
  for (auto& r : a.relations) {
    // Ordered ids make 3→1 and 1→3 the same pair; the first relation met keeps its direction and
    // tone.
    const std::pair<std::uint32_t, std::uint32_t> paire{std::min(r.de, r.vers), std::max(r.de, r.vers)};
    if (auto it = premiere_de_paire.find(paire); it != premiere_de_paire.end()) {
      gardees[it->second].fois += r.fois;
      continue;
    }
    premiere_de_paire.emplace(paire, gardees.size());
    gardees.push_back(std::move(r));
  }
  a.relations = std::move(gardees);
}

}  // namespace zarn::manuscrit

/*
 * Parses the packet into a scratch ChangementsRecus and copies its changes out only after success,
 * so a refused packet never touches `sortie`.
 */
#include "noyau/synchro/lecture_paquet.hpp"

#include "noyau/synchro/recus.hpp"

namespace zarn::synchro {

tl::expected<void, std::string> lire_paquet(std::string_view texte, std::vector<Changement>& sortie) {
  ChangementsRecus recus;
  if (auto lu = recus.lire_paquet(texte); !lu) return lu;
  sortie.reserve(sortie.size() + recus.size());
  for (std::size_t i = 0; i < recus.size(); ++i) sortie.push_back(recus.changement(i));
  return {};
}

}  // namespace zarn::synchro

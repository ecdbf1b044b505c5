// libFuzzer target over what reads a received sync packet once it is opened: the reader of a
// lot's changes, which every receive runs on another device's text. Nothing may end the process,
// and an accepted packet written again from what was read gives the same changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/recus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  using namespace zarn::synchro;
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  ChangementsRecus recus;
  if (!recus.lire_paquet(texte)) return 0;
  std::vector<ColonneVue> colonnes;
  std::vector<Changement> lus;
  std::string ecrit = "[";
  for (std::size_t i = 0; i < recus.size(); ++i) {
    (void)recus.vue(i);
    recus.colonnes(i, colonnes);
    lus.push_back(recus.changement(i));
    if (i > 0) ecrit += ',';
    ajouter_changement(ecrit, lus.back());
  }
  ecrit += ']';
  ChangementsRecus relus;
  if (!relus.lire_paquet(ecrit) || relus.size() != lus.size()) std::abort();
  for (std::size_t i = 0; i < lus.size(); ++i)
    if (!(relus.changement(i) == lus[i])) std::abort();
  return 0;
}

/*
 * Maps stored text to a NatureInteraction: "contre" gives Contre, an empty text Aucune.
 */
#include "types/pouvoir/etat.hpp"

namespace zarn {

NatureInteraction lire_nature_interaction(std::string_view texte) {
  return valeur_de_cle<NatureInteraction>(texte).value_or(NatureInteraction::Aucune);
}

}  // namespace zarn

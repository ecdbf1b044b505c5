#include "serveur/projets/sante.hpp"

namespace zarn {

void to_json(json::JsonOrdonne& j, const Sante& s) {
  // Keys in name order.
  j = {{"agent_disponible", s.agent_disponible}, {"dictee_disponible", s.dictee_disponible}, {"ok", true}};
}

Sante sante(const EtatServeur& etat) {
  Sante s;
  s.agent_disponible = etat.agent && etat.agent->disponible();
  s.dictee_disponible = etat.dictee && dictee::moteur_dictee_actuel(*etat.dictee).moteur != nullptr;
  return s;
}

}  // namespace zarn

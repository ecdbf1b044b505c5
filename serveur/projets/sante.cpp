/*
 * Reports what the server can currently do, from its in-memory state; an absent agent or dictation
 * counts as unavailable, and "ok" is constant, since answering at all is the proof.
 */
#include "serveur/projets/sante.hpp"

namespace zarn {

void champs_json(EcrivainJson& e, const Sante& s) {
  // Keys in name order.
  e("agent_disponible", s.agent_disponible);
  e("dictee_disponible", s.dictee_disponible);
  e("fournisseur_refuse", s.fournisseur_refuse);
  e("ok", true);
}

Sante sante(const EtatServeur& etat) {
  Sante s;
  s.agent_disponible = etat.agent && etat.agent->disponible();
  s.dictee_disponible = etat.dictee && dictee::moteur_dictee_actuel(*etat.dictee).moteur != nullptr;
  s.fournisseur_refuse = etat.fournisseur_refuse;
  return s;
}

}  // namespace zarn

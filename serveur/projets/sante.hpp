#pragma once
// GET /api/sante: the server answers, and says whether the agent and cloud dictation can work.
#include "serveur/etat.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct Sante {
  bool agent_disponible = false;
  bool dictee_disponible = false;
};
void champs_json(EcrivainJson& e, const Sante& s);

// May read the system vault (the own account's key): never on a network thread.
Sante sante(const EtatServeur& etat);

}  // namespace zarn

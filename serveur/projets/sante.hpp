#pragma once
// GET /api/sante: the server answers, and says whether the agent and cloud dictation can work, and
// why the provider the environment names is not there.
#include "serveur/etat.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct Sante {
  bool agent_disponible = false;
  bool dictee_disponible = false;
  std::optional<std::string> fournisseur_refuse;  // why the environment's provider is not there
};
void champs_json(EcrivainJson& e, const Sante& s);

// Reads only what the process holds (the vault's entries as last known, learnt at start): it
// runs on the network thread, so it must never wait on the vault, the database or the network.
Sante sante(const EtatServeur& etat);

}  // namespace zarn

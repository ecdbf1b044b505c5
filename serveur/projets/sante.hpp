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

// Reads only what the process holds in memory (whether the vault holds the model key as last
// known, learnt at start; whether the cloud account is signed in, a flag read without a lock): it
// runs on the network thread, so it must never wait on the vault, the database, the disk or the
// network, nor on a lock held across them (noyau/fil_reseau.hpp stops a test program that does).
Sante sante(const EtatServeur& etat);

}  // namespace zarn

#pragma once
// The know-how page: the agent's eighteen skill documents as the author reads them, so that the
// author knows what the agent has been told.
#include <string>
#include <vector>

#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct SavoirFaire {
  std::string nom;
  std::string description;  // the document's description line
  std::string quand;        // when the skill applies
  std::string contenu;      // the whole document, front matter included
};

void champs_json(EcrivainJson& e, const SavoirFaire& s);

// In the order of the skill table; rebuilt on every call.
std::vector<SavoirFaire> lister_savoir_faire();

}  // namespace zarn

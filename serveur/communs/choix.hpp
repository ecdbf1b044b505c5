#pragma once
// A choice offered to the author after an answer, as stored with the exchange and shown in the
// thread.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::agent {

using zarn::ecrire_json;
using zarn::to_json;

struct ChoixAgent {
  std::string libelle;
  bool exact = false;  // the choice that repeats the author's exact request
  std::vector<json::Json> actions;

  bool operator==(const ChoixAgent&) const = default;
};

void champs_json(EcrivainJson& e, const ChoixAgent& choix);

// A stored list: a JSON array whose elements are objects (`libelle` and `actions` required,
// `exact` false when missing, other keys skipped) or arrays [libelle, exact, actions].
tl::expected<std::vector<ChoixAgent>, std::string> lire_choix(std::string_view texte);

// The stored form: a compact array of {libelle, exact, actions}.
std::string ecrire_choix(const std::vector<ChoixAgent>& choix);

}  // namespace zarn::agent

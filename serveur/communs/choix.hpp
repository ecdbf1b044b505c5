#pragma once
// A choice offered to the author after an answer, as stored with the exchange and shown in the
// thread.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "types/json.hpp"

namespace zarn::agent {

struct ChoixAgent {
  std::string libelle;
  bool exact = false;  // the choice that repeats the author's exact request
  std::vector<json::Json> actions;

  bool operator==(const ChoixAgent&) const = default;
};

void to_json(json::JsonOrdonne& j, const ChoixAgent& choix);

// A stored list: a JSON array whose elements are objects (`libelle` and `actions` required,
// `exact` false when missing, other keys skipped) or arrays [libelle, exact, actions].
tl::expected<std::vector<ChoixAgent>, std::string> lire_choix(std::string_view texte);

// The stored form: a compact array of {libelle, exact, actions}.
std::string ecrire_choix(const std::vector<ChoixAgent>& choix);

}  // namespace zarn::agent

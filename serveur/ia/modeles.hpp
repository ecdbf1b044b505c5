#pragma once
// Catalogue entries of the model marketplace shared by the model picker and the drawing
// styles: identifier and price checks, and the JSON form of one listed model.
#include <string>
#include <string_view>
#include <vector>

#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct ModeleIa {
  std::string id;
  std::string nom;
  std::string famille;
  bool conseille = false;
  bool outils = false;
};

// 1 to 100 bytes of ASCII letters, digits, "/", ".", "_", ":" or "-".
bool identifiant_modele_valide(std::string_view id);
// No price given as text is anything but zero.
bool modele_gratuit(const json::Json& entree);
// "openrouter/free" or an identifier ending with ":free" (exact bytes).
bool identifiant_gratuit(std::string_view id);
// Writes `cle` and the array of entries into the object.
// {"id","nom","famille","conseille","outils"}
void champs_json(EcrivainJson& e, const ModeleIa& m);

}  // namespace zarn

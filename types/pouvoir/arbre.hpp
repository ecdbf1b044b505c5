#pragma once
// The free-form tree of a power system: level names, rubriques nested through parent_id, the
// fields its power sheets show, and the power sheets with their holders.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/embleme.hpp"
#include "types/enumerations.hpp"

namespace zarn {

// Values of a rubrique or a power sheet, in byte order of their keys.
using ValeursPouvoir = std::map<std::string, std::string>;

struct NiveauRubrique {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::uint32_t rang = 0;  // 0 is the top level
  std::string nom{};

  bool operator==(const NiveauRubrique&) const = default;
};

struct Rubrique {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::optional<std::int64_t> parent_id{};  // none at the top of the system
  std::string nom{};
  std::string regle{};  // common to everything the rubrique holds
  std::int64_t rang = 0;
  ValeursPouvoir valeurs{};
  Embleme embleme{};
  bool a_image = false;

  bool operator==(const Rubrique&) const = default;
};

struct ChampFiche {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::string cle{};  // where sheets keep this field's value in their valeurs
  std::string nom{};
  GenreChamp sorte = GenreChamp::Texte;
  std::int64_t rang = 0;
  std::vector<std::string> options{};  // the choices of a field of kind choix

  bool operator==(const ChampFiche&) const = default;
};

struct FichePouvoir {
  std::int64_t id = 0;
  std::int64_t systeme_id = 0;
  std::optional<std::int64_t> rubrique_id{};
  std::string nom{};
  std::optional<std::int64_t> fiche_id{};  // the first holder
  std::vector<std::int64_t> porteurs{};    // character sheets, by holder rang then id
  ValeursPouvoir valeurs{};
  bool a_image = false;
  std::int64_t rang = 0;
  Embleme embleme{};

  bool operator==(const FichePouvoir&) const = default;
};

// A stored valeurs text: one object whose members are all texts (a key given twice keeps its
// last value); anything else gives the empty map.
ValeursPouvoir lire_valeurs_pouvoir(std::string_view texte);
// The choices of a field: one per line, trimmed, blank lines dropped.
std::vector<std::string> lire_options_champ(std::string_view texte);

// The records of the power-state body. The values are an object of texts in byte order of their
// keys (the map writer of types/json_direct.hpp).
void champs_json(EcrivainJson& e, const NiveauRubrique& n);
void champs_json(EcrivainJson& e, const Rubrique& r);
void champs_json(EcrivainJson& e, const ChampFiche& c);
void champs_json(EcrivainJson& e, const FichePouvoir& f);

}  // namespace zarn

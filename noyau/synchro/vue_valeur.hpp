#pragma once
// How a received change's column value is seen by the code that converts it, without a JSON
// value of its own for each column: the receive reads packets into these views.
#include <cstdint>
#include <string_view>

#include "types/json.hpp"

namespace zarn::synchro {

// A received column value as the conversion sees it, without a JSON value of its own: a scalar,
// {"ref": text}, {"b64": text}, or any other value (`autre`).
struct VueValeur {
  enum class Genre : std::uint8_t { Nul, Booleen, Entier, NonSigne, Reel, Texte, Reference, Image, Autre };
  Genre genre = Genre::Nul;
  std::int64_t entier = 0;  // Booleen (0/1) and Entier
  std::uint64_t non_signe = 0;
  double reel = 0;
  std::string_view texte;             // Texte, the uuid of a Reference, the base64 of an Image
  bool octets = false;                // Image: `texte` holds its bytes, decoded already
  const json::Json* autre = nullptr;  // Autre
};
VueValeur vue_valeur(const json::Json& valeur);

struct ColonneVue {
  std::string_view nom;
  VueValeur valeur;
};

}  // namespace zarn::synchro

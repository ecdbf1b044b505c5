#pragma once
// Reading a large document into records as the text goes, without its whole tree.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "types/json.hpp"

namespace zarn::json {

// For a reader that fills its records as the text goes, so that no tree of a whole large
// document is ever held: `prendre` is called as each element of an array that lies
// `profondeur` steps below the top is read whole, with the steps to that array (keys, indices
// as decimal text), the array and the element's rank. It may move the element out; what it
// leaves stays in the tree (null keeps the array's length for the refusals that count it).
struct Cueillette {
  std::size_t profondeur = 0;
  std::function<void(const std::vector<std::string>& chemin, JsonOrdonne& tableau, std::size_t rang)> prendre;
};
tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_cueilli(std::string_view texte, Doublons doublons,
                                                              const Cueillette& cueillette);

}  // namespace zarn::json

#pragma once
// What the agent should look at when its context is written: the place of the story the author
// points at, the sheets named by the screen or the request, and the request itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/place.hpp"

namespace zarn {

struct Regard {
  std::optional<Place> place;
  std::vector<std::int64_t> fiches_citees;  // in the order found, each once
  std::string demande;                      // the search text for passages
};

}  // namespace zarn

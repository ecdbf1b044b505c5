#pragma once
// A place in the story skeleton: a part, an arc or a chapter, with its id.
#include <cstdint>

namespace zarn {

enum class NiveauPlace : std::uint8_t { Partie, Arc, Chapitre };

struct Place {
  NiveauPlace niveau = NiveauPlace::Chapitre;
  std::int64_t id = 0;

  bool operator==(const Place&) const = default;
};

}  // namespace zarn

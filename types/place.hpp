#pragma once
// A place in the story skeleton: a part, an arc or a chapter, with its id.
#include <array>
#include <cstdint>
#include <string_view>

#include "types/enumerations.hpp"

namespace zarn {

enum class NiveauPlace : std::uint8_t { Partie, Arc, Chapitre };
template <>
struct TableCles<NiveauPlace> {
  static constexpr std::string_view nom = "niveau";
  static constexpr std::array<std::string_view, 3> cles{"partie", "arc", "chapitre"};
};

struct Place {
  NiveauPlace niveau = NiveauPlace::Chapitre;
  std::int64_t id = 0;

  bool operator==(const Place&) const = default;
};

}  // namespace zarn

#pragma once
// What the universe's body readers and operations share: the text limits and the record's name
// in a refusal.
#include <cstddef>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace zarn::univers {

inline constexpr std::size_t NOM_MAX = 120;
inline constexpr std::size_t TEXTE_MAX = 4000;

// "struct NouvelleEre : « fin » doit être un entier …"
template <class T>
tl::expected<T, std::string> nommer_refus(tl::expected<T, std::string> r, std::string_view record) {
  if (!r) return tl::unexpected("struct " + std::string(record) + " : " + r.error());
  return r;
}

}  // namespace zarn::univers

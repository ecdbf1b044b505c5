#pragma once
// HTTP header lists as every part of the program holds them: (name, value) pairs in the order
// received, names compared without regard to ASCII case.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

using Entetes = std::vector<std::pair<std::string, std::string>>;

bool meme_nom_entete(std::string_view a, std::string_view b) noexcept;
// The first value of that name; null when absent.
const std::string* chercher_entete(const Entetes& entetes, std::string_view nom) noexcept;
std::size_t compter_entetes(const Entetes& entetes, std::string_view nom) noexcept;

}  // namespace zarn

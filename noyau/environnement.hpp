#pragma once
// Reading the environment: a variable that is set but not valid UTF-8 counts as unset.
#include <optional>
#include <string>
#include <string_view>

#include "types/texte.hpp"

namespace zarn {

std::optional<std::string> lire_variable(const char* nom);
bool utf8_valide(std::string_view texte);

}  // namespace zarn

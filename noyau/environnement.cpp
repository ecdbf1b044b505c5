/*
 * Reads environment variables as UTF-8 text, keeping unset, empty and unreadable values apart
 * until lire_variable folds the unreadable ones into unset.
 */
#include "noyau/environnement.hpp"

#include <cstdlib>

#include "types/utf8.hpp"

namespace zarn {

bool utf8_valide(std::string_view s) { return utf8::premier_octet_invalide(s) == std::string_view::npos; }

VariableLue lire_variable_stricte(const char* nom) {
  const char* v = std::getenv(nom);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!utf8_valide(s)) return tl::unexpected(VariableIllisible{nom});
  return s;
}

std::string message_illisible(const VariableIllisible& variable, std::string_view suite) {
  return variable.nom + " illisible (" + std::string(RAISON_ILLISIBLE) + ") : " + std::string(suite);
}

// value_or replaces only the refusal: an unset variable is already a success holding nullopt and
// passes through as it is.
std::optional<std::string> lire_variable(const char* nom) { return lire_variable_stricte(nom).value_or(std::nullopt); }

}  // namespace zarn

#include "noyau/environnement.hpp"

#include <cstdlib>

#include "types/utf8.hpp"

namespace zarn {

bool utf8_valide(std::string_view s) { return utf8::premier_octet_invalide(s) == std::string_view::npos; }

std::optional<std::string> lire_variable(const char* nom) {
  const char* v = std::getenv(nom);
  if (!v) return std::nullopt;
  std::string s(v);
  if (!utf8_valide(s)) return std::nullopt;
  return s;
}

}  // namespace zarn

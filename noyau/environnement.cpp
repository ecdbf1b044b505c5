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

std::string_view rogner(std::string_view t) {
  auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!t.empty() && blanc(t.front())) t.remove_prefix(1);
  while (!t.empty() && blanc(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace zarn

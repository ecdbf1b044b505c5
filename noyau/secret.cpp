#include "noyau/secret.hpp"

#include <vector>

#include <sodium.h>

namespace zarn {

std::string base64url(const unsigned char* octets, std::size_t n) {
  constexpr int variante = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string sortie(sodium_base64_ENCODED_LEN(n, variante), '\0');
  sodium_bin2base64(sortie.data(), sortie.size(), octets, n, variante);
  sortie.resize(std::char_traits<char>::length(sortie.c_str()));
  return sortie;
}

std::optional<std::string> aleatoire_base64url(std::size_t n) {
  // Idempotent and thread-safe; it only fails when the system has no random source at all.
  if (sodium_init() < 0) return std::nullopt;
  std::vector<unsigned char> octets(n);
  randombytes_buf(octets.data(), n);
  auto texte = base64url(octets.data(), n);
  sodium_memzero(octets.data(), n);
  return texte;
}

bool egal_temps_constant(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zarn

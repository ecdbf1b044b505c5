#include "noyau/secret.hpp"

#include <vector>

#include <sodium.h>

#include "noyau/empreinte.hpp"

namespace zarn {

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

std::string defi_pkce(std::string_view verificateur) {
  const auto empreinte = sha256(verificateur);
  return base64url(empreinte.data(), empreinte.size());
}

}  // namespace zarn

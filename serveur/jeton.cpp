#include "serveur/jeton.hpp"

#include <array>

#include <sodium.h>

namespace zarn {

std::string generer_jeton() {
  // sodium_init is idempotent and thread-safe; it only fails when no random source exists.
  if (sodium_init() < 0) std::abort();
  std::array<unsigned char, 32> octets{};
  randombytes_buf(octets.data(), octets.size());
  constexpr int variante = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string texte(sodium_base64_ENCODED_LEN(octets.size(), variante), '\0');
  sodium_bin2base64(texte.data(), texte.size(), octets.data(), octets.size(), variante);
  texte.resize(texte.find('\0'));
  sodium_memzero(octets.data(), octets.size());
  return texte;
}

}  // namespace zarn

#include "types/version_lue.hpp"

#include <array>

#include <sodium.h>

namespace zarn {

std::string version_enregistrement(std::string_view forme) {
  // BLAKE2b needs no initialisation of its own; 16 bytes leave a chance collision out of reach.
  std::array<unsigned char, 16> empreinte{};
  crypto_generichash(empreinte.data(), empreinte.size(), reinterpret_cast<const unsigned char*>(forme.data()),
                     forme.size(), nullptr, 0);
  std::string hex(empreinte.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), empreinte.data(), empreinte.size());
  hex.pop_back();
  return hex;
}

}  // namespace zarn

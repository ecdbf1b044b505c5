// libFuzzer target over the plain-text decoder: every byte sequence gives well-formed UTF-8
// without carriage returns or no-break spaces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/lecture/decodage.hpp"
#include "types/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  const std::string texte = zarn::decoder_texte(octets);
  if (zarn::utf8::premier_octet_invalide(texte) != std::string_view::npos) std::abort();
  if (texte.find('\r') != std::string::npos || texte.find("\xC2\xA0") != std::string::npos) std::abort();
  const std::string remplace = zarn::utf8::remplacer_invalides(octets);
  if (zarn::utf8::premier_octet_invalide(remplace) != std::string_view::npos) std::abort();
  return 0;
}

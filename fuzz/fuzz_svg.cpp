// libFuzzer target over what reads the author's SVG pictures on the server: the cleaner (every
// way a picture comes in goes through it) and an emblem's text with its picture. Nothing may end
// the process, and what the cleaner writes it takes again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "types/base64.hpp"
#include "types/embleme.hpp"
#include "types/image_svg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  if (const auto propre = zarn::assainir_svg(octets)) {
    if (zarn::assainir_svg(*propre) != propre) std::abort();
  }
  // As an emblem's text, and as the picture of one.
  (void)zarn::ecrire_embleme_nettoye(zarn::lire_embleme_json(octets));
  zarn::Embleme embleme;
  embleme.image = "data:image/svg+xml;base64," + zarn::base64_standard(octets);
  (void)zarn::nettoyer_embleme(embleme);
  return 0;
}

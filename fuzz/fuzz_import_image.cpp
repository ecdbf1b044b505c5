// libFuzzer target over the image header reader: no read past the end of the bytes (the
// sanitizer sees the input's exact bounds), and a WebP size is never 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "types/entete_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  const auto e = zarn::lire_entete_image(octets);
  if (e && e->type_media == "image/webp" && (e->largeur == 0 || e->hauteur == 0)) std::abort();
  return 0;
}

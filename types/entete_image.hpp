#pragma once
// PNG, JPEG and WebP recognised from their first bytes, with their pixel size. No pixel is
// decoded and no read goes past the end of the bytes.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn {

struct EnteteImage {
  std::string_view type_media;  // "image/png", "image/jpeg" or "image/webp" (constants)
  std::uint32_t largeur = 0;
  std::uint32_t hauteur = 0;

  bool operator==(const EnteteImage&) const = default;
};

// Nothing for anything else (GIF, SVG, text, a PDF) and for a signature too short to carry a
// size; a JPEG whose frame header is not found is 1 by 1.
std::optional<EnteteImage> lire_entete_image(std::string_view octets);

}  // namespace zarn

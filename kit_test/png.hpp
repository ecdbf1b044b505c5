#pragma once
// PNG images for tests: the head of one of a given size (signature and IHDR), enough for readers
// of the size; and the pixels of one as the renderer writes them (8 bits, RGB or RGBA, not
// interlaced), to compare drawings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::test {

inline std::string entete_png(std::uint32_t largeur, std::uint32_t hauteur) {
  std::string s = "\x89PNG\r\n\x1A\n";
  s += std::string("\0\0\0\x0D", 4) + "IHDR";
  for (std::uint32_t v : {largeur, hauteur})
    for (int d = 24; d >= 0; d -= 8) s += static_cast<char>((v >> d) & 255);
  return s + std::string(5, '\0');
}

struct ImagePng {
  int largeur = 0;
  int hauteur = 0;
  std::vector<std::uint8_t> rgba;  // row after row, four bytes a pixel
  const std::uint8_t* pixel(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * largeur + x) * 4;
  }
};

// Nothing when the bytes are no PNG of that kind.
std::optional<ImagePng> lire_png(std::string_view octets);

}  // namespace zarn::test

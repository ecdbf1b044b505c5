#pragma once
// The head of a PNG image of the given size (signature and IHDR), enough for readers of the size.
#include <cstdint>
#include <string>

namespace zarn::test {

inline std::string entete_png(std::uint32_t largeur, std::uint32_t hauteur) {
  std::string s = "\x89PNG\r\n\x1A\n";
  s += std::string("\0\0\0\x0D", 4) + "IHDR";
  for (std::uint32_t v : {largeur, hauteur})
    for (int d = 24; d >= 0; d -= 8) s += static_cast<char>((v >> d) & 255);
  return s + std::string(5, '\0');
}

}  // namespace zarn::test

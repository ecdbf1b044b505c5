/*
 * Recognises an image format by its signature, then reads the pixel size from its header. PNG and
 * WebP keep the size at fixed offsets, while JPEG needs a walk from segment to segment. The small
 * byte readers check no bounds, so each caller tests the length before using them.
 */
#include "types/entete_image.hpp"

namespace zarn {

namespace {

constexpr std::string_view PNG = "image/png";
constexpr std::string_view JPEG = "image/jpeg";
constexpr std::string_view WEBP = "image/webp";

// The cast matters where char is signed: byte 0xFF would otherwise widen to 0xFFFFFFFF and spoil
// the shifts.
std::uint32_t o(std::string_view d, std::size_t i) { return static_cast<unsigned char>(d[i]); }
// The gb readers take the high byte first, the pb readers the low byte first: 01 02 is 258 here
// and 513 in pb16.
std::uint32_t gb16(std::string_view d, std::size_t i) { return o(d, i) << 8 | o(d, i + 1); }
std::uint32_t gb32(std::string_view d, std::size_t i) { return gb16(d, i) << 16 | gb16(d, i + 2); }
std::uint32_t pb16(std::string_view d, std::size_t i) { return o(d, i) | o(d, i + 1) << 8; }
std::uint32_t pb24(std::string_view d, std::size_t i) { return pb16(d, i) | o(d, i + 2) << 16; }

EnteteImage jpeg(std::string_view d) {
  const EnteteImage repli{JPEG, 1, 1};
  if (d.size() < 12) return repli;
  const std::size_t n = d.size();
  // Each step reads at most p + 8: the walk goes on while ten bytes remain.
  for (std::size_t p = 2; p + 9 < n;) {
    if (o(d, p) != 0xFF) {
      ++p;
      continue;
    }
    const std::uint32_t c = o(d, p + 1);
    // C4, C8 and CC lie in the frame header range but are not frame headers. Height comes before
    // width: FF C0 00 11 08 00 64 00 C8 gives 200 wide by 100 high.
    if (c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC) return {JPEG, gb16(d, p + 7), gb16(d, p + 5)};
    // These markers stand alone, with no length field to jump by.
    if (c == 0x01 || (c >= 0xD0 && c <= 0xD8))
      p += 2;
    else
      p += 2 + gb16(d, p + 2);  // at least 2, so the walk always moves
  }
  return repli;
}

std::optional<EnteteImage> webp(std::string_view d) {
  EnteteImage e{WEBP, 0, 0};
  switch (d[15]) {
    case 'X':
      if (d.size() < 30) return std::nullopt;
      // The extended form stores each size minus one, on 24 bits.
      e.largeur = 1 + pb24(d, 24);
      e.hauteur = 1 + pb24(d, 27);
      break;
    case 'L':
      if (d.size() < 25) return std::nullopt;
      // Two 14-bit sizes minus one are packed low bits first: bytes 63 40 0C 00 give 100 by 50.
      e.largeur = 1 + (o(d, 21) | (o(d, 22) & 0x3F) << 8);
      e.hauteur = 1 + (o(d, 22) >> 6 | o(d, 23) << 2 | (o(d, 24) & 0x0F) << 10);
      break;
    case ' ':
      if (d.size() < 30) return std::nullopt;
      e.largeur = pb16(d, 26) & 0x3FFF;  // the two scale bits are dropped
      e.hauteur = pb16(d, 28) & 0x3FFF;
      break;
    default: return std::nullopt;
  }
  if (e.largeur == 0) e.largeur = 1;
  if (e.hauteur == 0) e.hauteur = 1;
  return e;
}

}  // namespace

std::optional<EnteteImage> lire_entete_image(std::string_view d) {
  if (d.size() < 2) return std::nullopt;
  // A format whose signature matches decides, even when it is then too short.
  if (d.size() >= 8 && d.starts_with("\x89PNG\r\n\x1A\n")) {
    if (d.size() < 24) return std::nullopt;
    return EnteteImage{PNG, gb32(d, 16), gb32(d, 20)};
  }
  if (d.starts_with("\xFF\xD8")) return jpeg(d);
  // The fourth letter of the chunk name is left for webp to judge.
  if (d.size() >= 16 && d.starts_with("RIFF") && d.substr(8, 4) == "WEBP" && d.substr(12, 3) == "VP8") return webp(d);
  return std::nullopt;
}

}  // namespace zarn

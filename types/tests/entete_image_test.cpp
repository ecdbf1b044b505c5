/*
 * Runs hand-built byte strings through lire_entete_image and compares the result with an expected
 * type, width and height, or with nothing. Small builders assemble the PNG, JPEG and WebP
 * openings, a table pairs each byte string with its result, and one loop walks the table. Cut and
 * foreign inputs sit beside whole ones, so the shortest accepted lengths and the fallback sizes
 * are pinned too.
 */
#include "types/entete_image.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zarn::EnteteImage;
using zarn::lire_entete_image;

struct Cas {
  std::string nom;
  std::string octets;
  // Nothing means that no format was recognised or that its header was cut short. A JPEG without a
  // readable frame still gives image/jpeg, with 1 by 1 as its size.
  std::optional<EnteteImage> attendu;
};

std::string octets(std::initializer_list<unsigned> liste) {
  std::string s;
  for (unsigned o : liste) s += static_cast<char>(o);
  return s;
}

const std::string SIGNATURE_PNG = "\x89PNG\r\n\x1A\n";

// Sizes go high byte first: 1920 is 0x780, written 00 00 07 80. Signature 8, length 4, type 4 and
// sizes 8 make 24 bytes, so dropping one byte is enough to be refused.
std::string png(std::uint32_t l, std::uint32_t h) {
  return SIGNATURE_PNG + octets({0, 0, 0, 13}) + "IHDR" +
         octets({l >> 24, (l >> 16) & 255, (l >> 8) & 255, l & 255, h >> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255});
}

// FF D8, an APP0 segment of 16 bytes, then a frame header 640 by 480 and one byte: 30 bytes.
const std::string JPEG = octets({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'J') +
                         octets({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03});

// The prefix takes 16 bytes, so suite starts at offset 16. VP8X stores each size minus one in
// three bytes, low first: 7F 07 00 is 1919, giving 1920. VP8L packs two 14-bit sizes minus one: 09
// 40 01 00 reads as 0x14009, whose low 14 bits are 9 and the next ones 5, giving 10 by 6. VP8
// keeps 14 bits of each 16-bit size, so 00 40 leaves 0, reported as 1.
std::string webp(char genre, const std::string& suite) {
  return "RIFF" + std::string(4, '\0') + "WEBPVP8" + genre + suite;
}

EnteteImage img(std::string_view type, std::uint32_t l, std::uint32_t h) { return {type, l, h}; }

TEST(LireEnteteImage, Formats) {
  const std::vector<Cas> cas = {
      {"vide", "", std::nullopt},
      {"un octet FF", "\xFF", std::nullopt},
      {"PNG", png(1920, 1080), img("image/png", 1920, 1080)},
      {"PNG largeur nulle", png(0, 7), img("image/png", 0, 7)},
      {"PNG 32 bits", png(0xFFFFFFFF, 1), img("image/png", 0xFFFFFFFF, 1)},
      {"PNG type de bloc non lu", SIGNATURE_PNG + octets({0, 0, 0, 13}) + "XXXX" + octets({0, 0, 0, 2, 0, 0, 0, 3}),
       img("image/png", 2, 3)},
      // The signature decides: 23 bytes are too short, no other format is tried.
      {"PNG de 23 octets", png(1, 1).substr(0, 23), std::nullopt},
      {"PNG signature seule", SIGNATURE_PNG, std::nullopt},
      {"JPEG de deux octets", "\xFF\xD8", img("image/jpeg", 1, 1)},
      {"JPEG de onze octets", "\xFF\xD8" + std::string(9, '\xFF'), img("image/jpeg", 1, 1)},
      {"JPEG baseline", JPEG, img("image/jpeg", 640, 480)},
      {"JPEG progressif",
       [] {
         auto j = JPEG;
         // Index 21 is the second byte of the frame marker: FF D8, 18 bytes of APP0, then FF come
         // before it.
         j[21] = '\xC2';
         return j;
       }(),
       img("image/jpeg", 640, 480)},
      // Cut right after the width: fewer than ten bytes remain at the frame marker.
      {"JPEG coupé après la largeur", JPEG.substr(0, 29), img("image/jpeg", 1, 1)},
      {"JPEG DHT avant le cadre",
       octets({0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x06, 0xC0, 0xC0, 0xC0, 0xC0}) + JPEG.substr(20),
       img("image/jpeg", 640, 480)},
      {"JPEG octets parasites et marqueurs sans longueur",
       octets({0xFF, 0xD8, 0x00, 0x12, 0xFF, 0xD0, 0xFF, 0x01, 0xFF, 0xC1,
               0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00}),
       img("image/jpeg", 3, 2)},
      {"JPEG longueur nulle avance quand même",
       octets({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x05, 0x00, 0x09, 0x00, 0x00}),
       img("image/jpeg", 9, 5)},
      {"JPEG sans cadre", "\xFF\xD8" + std::string(100, 'x'), img("image/jpeg", 1, 1)},
      {"JPEG longueur au-delà de la fin", octets({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF}) + std::string(20, '\0'),
       img("image/jpeg", 1, 1)},
      {"WebP VP8X", webp('X', std::string(8, '\0') + octets({0x7F, 0x07, 0x00, 0xFF, 0xFF, 0xFF})),
       img("image/webp", 1920, 16777216)},
      {"WebP VP8X de 29 octets", webp('X', std::string(13, '\0')), std::nullopt},
      {"WebP VP8L", webp('L', std::string(5, '\0') + octets({0xFF, 0xFF, 0xFF, 0x0F})),
       img("image/webp", 16384, 16384)},
      {"WebP VP8L petit", webp('L', std::string(5, '\0') + octets({0x09, 0x40, 0x01, 0x00})), img("image/webp", 10, 6)},
      {"WebP VP8L de 24 octets", webp('L', std::string(8, '\0')), std::nullopt},
      {"WebP VP8", webp(' ', std::string(10, '\0') + octets({0x80, 0x02, 0xE0, 0x01})), img("image/webp", 640, 480)},
      {"WebP VP8 bits d'échelle seuls", webp(' ', std::string(10, '\0') + octets({0x00, 0x40, 0x05, 0xC0})),
       img("image/webp", 1, 5)},
      {"WebP VP8 de 29 octets", webp(' ', std::string(13, '\0')), std::nullopt},
      {"WebP genre inconnu", webp('Y', std::string(20, '\0')), std::nullopt},
      {"RIFF sans WEBP", "RIFF" + std::string(4, '\0') + "WAVEVP8X" + std::string(20, '\0'), std::nullopt},
      {"GIF", "GIF89a" + std::string(20, '\0'), std::nullopt},
      {"PDF", "%PDF-1.7\n", std::nullopt},
      {"texte", "Il était une fois", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_entete_image(c.octets), c.attendu) << c.nom;
}

}  // namespace

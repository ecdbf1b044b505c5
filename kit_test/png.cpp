/*
 * Decodes a PNG in stages: walk the chunks to read the header and gather the compressed data,
 * inflate it in one go, then undo the row filters and widen the pixels to RGBA. Each stage relies
 * on sizes checked by the one before, and a failed check gives nothing rather than a partial
 * image. The chunks' checksums are skipped over, not compared.
 */
#include "kit_test/png.hpp"

#include <zlib.h>

#include <cstdlib>

namespace zarn::test {

namespace {

std::uint32_t be32(std::string_view o, std::size_t i) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(o[i])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(o[i + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(o[i + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(o[i + 3]));
}

// Picks the neighbour closest to a + b - c, ties going to a, then b. For a=10, b=20, c=15 the
// estimate is 15, so c wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<ImagePng> lire_png(std::string_view o) {
  if (!o.starts_with("\x89PNG\r\n\x1A\n")) return std::nullopt;
  ImagePng image;
  int canaux = 0;
  std::string compresse;
  // Twelve bytes frame each chunk's data: length, type and checksum, four each.
  for (std::size_t i = 8; i + 12 <= o.size();) {
    const std::uint32_t n = be32(o, i);
    if (i + 12 + n > o.size()) return std::nullopt;
    const auto genre = o.substr(i + 4, 4);
    const auto donnees = o.substr(i + 8, n);
    if (genre == "IHDR") {
      if (n < 13 || donnees[8] != 8 || donnees[12] != 0) return std::nullopt;  // 8 bits, not interlaced
      image.largeur = static_cast<int>(be32(donnees, 0));
      image.hauteur = static_cast<int>(be32(donnees, 4));
      canaux = donnees[9] == 6 ? 4 : donnees[9] == 2 ? 3 : 0;
      if (!canaux) return std::nullopt;
    } else if (genre == "IDAT") {
      // The chunks are pieces of one zlib stream, which may be cut anywhere, so they are joined
      // before inflating.
      compresse.append(donnees);
    } else if (genre == "IEND") {
      break;
    }
    i += 12 + n;
  }
  if (!canaux || image.largeur <= 0 || image.hauteur <= 0) return std::nullopt;
  const std::size_t ligne = static_cast<std::size_t>(image.largeur) * canaux;
  // One extra byte per row holds its filter number.
  std::string brut((ligne + 1) * image.hauteur, '\0');
  uLongf taille = brut.size();
  if (uncompress(reinterpret_cast<Bytef*>(brut.data()), &taille, reinterpret_cast<const Bytef*>(compresse.data()),
                 compresse.size()) != Z_OK ||
      taille != brut.size())
    return std::nullopt;
  std::vector<std::uint8_t> lignes(ligne * image.hauteur);
  for (int y = 0; y < image.hauteur; ++y) {
    const auto filtre = static_cast<unsigned char>(brut[y * (ligne + 1)]);
    const auto* source = reinterpret_cast<const std::uint8_t*>(brut.data()) + y * (ligne + 1) + 1;
    std::uint8_t* cible = lignes.data() + y * ligne;
    // Filters refer to decoded bytes, so the row above is read from the output, not from the
    // inflated data.
    const std::uint8_t* dessus = y ? cible - ligne : nullptr;
    for (std::size_t x = 0; x < ligne; ++x) {
      const int a = x >= static_cast<std::size_t>(canaux) ? cible[x - canaux] : 0;
      const int b = dessus ? dessus[x] : 0;
      const int c = dessus && x >= static_cast<std::size_t>(canaux) ? dessus[x - canaux] : 0;
      int v = source[x];
      switch (filtre) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += paeth(a, b, c); break;
        default: return std::nullopt;
      }
      // Sums wrap modulo 256: 250 + 10 is stored as 4.
      cible[x] = static_cast<std::uint8_t>(v);
    }
  }
  image.rgba.resize(static_cast<std::size_t>(image.largeur) * image.hauteur * 4);
  // RGB pixels get an alpha of 255.
  for (std::size_t p = 0; p < static_cast<std::size_t>(image.largeur) * image.hauteur; ++p)
    for (int k = 0; k < 4; ++k) image.rgba[p * 4 + k] = k < canaux ? lignes[p * canaux + k] : 255;
  return image;
}

}  // namespace zarn::test

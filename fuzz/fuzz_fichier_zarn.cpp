// libFuzzer target over the project file's reading side: the archive, its entries under a
// bound, and the manifest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "noyau/fichier_zarn/lecture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  (void)zarn::lire_manifeste_texte(octets);
  auto archive = zarn::ouvrir_archive(octets);
  if (!archive) return 0;
  auto manifeste = zarn::lire_manifeste(*archive);
  if (!manifeste) return 0;
  // Each listed entry, with a small bound so that a bomb stays cheap.
  for (const auto& [nom, empreinte] : manifeste->fichiers) {
    std::uint64_t lu = 0;
    (void)zarn::lire_entree_zip_morceaux(*archive, nom, 1 << 20, [&](const char*, std::size_t n) { lu += n; });
  }
  return 0;
}

#pragma once
// Writing the project file's archive in memory.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/erreur.hpp"
#include "noyau/fichier_zarn/format.hpp"

namespace zarn {

// One stored image entry whose bytes are read while the archive is written, so that the
// images never sit in memory next to the archive.
struct ImageSortante {
  std::string nom;
  std::uint64_t taille = 0;
  // Copies up to n bytes from `decalage` into the buffer; gives the count, or -1.
  std::function<std::int64_t(std::uint64_t decalage, char* tampon, std::size_t n)> lire;
};

// manifeste.json, projet.sqlite (deflate 6), then the images (stored), all dated
// 1980-01-01 00:00:00.
Resultat<std::string> ecrire_zip_projet(const Manifeste& manifeste, std::string_view base,
                                        const std::vector<ImageSortante>& images);
// The same with the images' bytes in memory.
Resultat<std::string> ecrire_zip_projet(const Manifeste& manifeste, std::string_view base,
                                        const std::vector<std::pair<std::string, std::string>>& images);

}  // namespace zarn

#pragma once
// The project file: a ZIP archive holding a manifest, the project's own database and one
// stored entry per image taken out of that database.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "noyau/empreinte.hpp"

namespace zarn {

inline constexpr std::uint32_t FORMAT_FICHIER_ZARN = 1;
inline constexpr std::string_view VERSION_ZARN = "0.1.6";
inline constexpr std::string_view EXTENSION_ZARN = "zarn";
inline constexpr std::string_view TYPE_FICHIER_ZARN = "application/x-zarn";
inline constexpr std::string_view ENTREE_MANIFESTE = "manifeste.json";
inline constexpr std::string_view ENTREE_PROJET = "projet.sqlite";
inline constexpr std::string_view PREFIXE_IMAGES = "images/";
// The manifest entry, uncompressed.
inline constexpr std::uint64_t LIMITE_MANIFESTE = 1u << 20;
// Everything that "fichiers" lists, uncompressed, together.
inline constexpr std::uint64_t BUDGET_LECTURE = 1ull << 30;
// The largest row the file's database may hold, pictures aside (they travel as entries of their
// own): the studio writes every text through a request of at most 2 MiB (a scene's text is cut at
// 200,000 characters, most names and notes far sooner), so a row of several such texts, or one of
// the documents the server grows by steps (the world map, a power system), stays well within.
// Past it the file was not written by the studio, and reading it would cost its size many times.
inline constexpr std::uint64_t LIGNE_MAX_PROJET = 16ull << 20;
// All the rows of the file's database together (tables' and indexes' entries, the search index's
// included), pictures aside: a small file of many rows each within the bound above would expand
// into a project every list of which answers hundreds of megabytes. The long story of the
// benchmarks, with everything its screens read, exports about 36 MiB of rows, and four times it
// (the largest they measure) under 150; past this bound the file was not written from a project
// the studio is built for.
inline constexpr std::uint64_t TEXTE_MAX_PROJET = 256ull << 20;
// A project file opened from a path or received as a request body.
inline constexpr std::uint64_t TAILLE_MAX_FICHIER_ZARN = 512ull << 20;

struct Manifeste {
  std::uint32_t format = FORMAT_FICHIER_ZARN;
  std::string zarn;
  std::int64_t schema = 0;
  std::string projet;
  std::string titre;
  std::int64_t cree_ms = 0;
  std::string contenu;
  // Entry name -> SHA-256 of its bytes; std::map keeps byte order.
  std::map<std::string, std::string> fichiers;

  bool operator==(const Manifeste&) const = default;
};

// The manifest text as written into the file: two-space layout, members in the fixed order,
// no newline after the last brace.
std::string ecrire_manifeste(const Manifeste& m);

// "png", "jpg", "webp", "svg" or "bin", from the leading bytes.
std::string_view extension_image(std::string_view octets);

}  // namespace zarn

#pragma once
// The folder where the drawings of the author's SVG pictures are kept between uses (`rendus` in
// the data directory), each file named after the digest of the picture it was made from, so that
// a picture that comes back (by sync, by a project file) is drawn once. A cache: what it holds can
// be made again, so it never takes more than its bound on disk (the oldest files go first) and
// stays out of the database and its backups.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

class CacheRendus {
 public:
  // An empty folder keeps nothing: every drawing is made again.
  CacheRendus(std::filesystem::path dossier, std::uint64_t octets_max);

  // The file's content; nothing when it is not kept (or not readable).
  std::optional<std::string> lire(std::string_view nom) const;
  bool contient(std::string_view nom) const;
  // Kept whole or not at all; then the oldest files go until the folder is within its bound. A
  // failure (a full disk) keeps nothing and is not an error: the drawing is made again next time.
  void ecrire(std::string_view nom, std::string_view contenu) const;

 private:
  void tailler() const;

  std::filesystem::path dossier_;
  std::uint64_t octets_max_;
};

}  // namespace zarn

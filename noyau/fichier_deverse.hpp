#pragma once
// Bytes from outside too many to hold in memory while they arrive (a page of the cloud's packet
// store), written to a file of the data folder as they come, then read back (lecture_json.hpp). The
// file has no name from the moment it exists but a tiny window: it goes with its descriptor
// whatever ends the process, and what a kill leaves within that window has the temporary name
// the next start removes (fichier_atomique.hpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "noyau/erreur.hpp"

namespace zarn {

class FichierDeverse {
 public:
  // In `dossier`, named after `nom` until it loses its name.
  static Resultat<FichierDeverse> creer(const std::filesystem::path& dossier, std::string_view nom);
  FichierDeverse(FichierDeverse&& autre) noexcept;
  FichierDeverse& operator=(FichierDeverse&&) = delete;
  FichierDeverse(const FichierDeverse&) = delete;
  ~FichierDeverse();

  // Appends the bytes.
  Resultat<void> ajouter(std::string_view octets);
  // Empty again.
  Resultat<void> vider();
  std::uint64_t taille() const { return taille_; }

  // Up to n bytes from `decalage` (fewer at the end of the file, none past it).
  Resultat<std::size_t> lire_a(std::uint64_t decalage, char* tampon, std::size_t n) const;
  // Bytes [debut, debut + longueur) handed to `recevoir` a buffer at a time (it stops them by
  // returning false); a read that fails or ends too soon is the failure.
  Resultat<void> lire_plage(std::uint64_t debut, std::uint64_t longueur,
                            const std::function<bool(std::string_view)>& recevoir) const;

 private:
  FichierDeverse(int fd, std::filesystem::path chemin) : fd_(fd), chemin_(std::move(chemin)) {}
  int fd_ = -1;
  std::filesystem::path chemin_;  // for error texts
  std::uint64_t taille_ = 0;
};

}  // namespace zarn

#pragma once
// Reading side of the project file's container: the archive over bytes in memory, one entry
// under a size limit, and the manifest. Every refusal is zarn_abime or zarn_recent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/erreur.hpp"
#include "noyau/fichier_zarn/format.hpp"

struct zip;
struct zip_file;

namespace zarn {

class ArchiveZip {
 public:
  ArchiveZip() = default;
  explicit ArchiveZip(zip* za) : za_(za, &fermer) {}
  zip* poignee() const { return za_.get(); }

 private:
  static void fermer(zip* za);
  std::unique_ptr<zip, void (*)(zip*)> za_{nullptr, &fermer};
};

// Reads the buffer in place: it must outlive the archive.
Resultat<ArchiveZip> ouvrir_archive(std::string_view octets);

// One entry opened for reading, found by its exact stored name, neither encrypted nor packed by
// a method other than stored or deflate. The size is the directory's claim, when it has one:
// a hint, never a promise.
class EntreeZip {
 public:
  EntreeZip() = default;
  EntreeZip(zip_file* f, std::optional<std::uint64_t> taille) : f_(f, &fermer), taille_(taille) {}
  zip_file* poignee() const { return f_.get(); }
  std::optional<std::uint64_t> taille_annoncee() const { return taille_; }

 private:
  static void fermer(zip_file* f);
  std::unique_ptr<zip_file, void (*)(zip_file*)> f_{nullptr, &fermer};
  std::optional<std::uint64_t> taille_;
};
Resultat<EntreeZip> ouvrir_entree_zip(const ArchiveZip& a, std::string_view nom);

// The entry's bytes; more than `limite` bytes, or any damage, gives zarn_abime.
Resultat<std::string> lire_entree_zip(const ArchiveZip& a, std::string_view nom, std::uint64_t limite);
// The same, handing the bytes over in pieces instead of keeping them; gives the length.
using Morceau = std::function<void(const char*, std::size_t)>;
Resultat<std::uint64_t> lire_entree_zip_morceaux(const ArchiveZip& a, std::string_view nom, std::uint64_t limite,
                                                 const Morceau& morceau);

Resultat<Manifeste> lire_manifeste(const ArchiveZip& a);
Resultat<Manifeste> lire_manifeste_octets(std::string_view octets);
// The manifest's JSON text alone (the reading rules without the archive).
Resultat<Manifeste> lire_manifeste_texte(std::string_view texte);

}  // namespace zarn

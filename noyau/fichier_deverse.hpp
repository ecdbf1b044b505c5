#pragma once
// Bytes from outside too many to hold in memory while they arrive (a page of the cloud's packet
// store), written to a file of the data folder as they come, then read back from the start. The
// file has no name from the moment it exists but a tiny window: it goes with its descriptor
// whatever ends the process, and what a kill leaves within that window has the temporary name
// the next start removes (fichier_atomique.hpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

  // Reads the file from its start, a buffer at a time; an input iterator over its bytes for a
  // reader that takes a pair of them (the JSON parser). A read that fails ends the bytes there
  // and is kept in `echec`.
  class Lecture {
   public:
    class Curseur {
     public:
      using iterator_category = std::input_iterator_tag;
      using value_type = char;
      using difference_type = std::ptrdiff_t;
      using pointer = const char*;
      using reference = const char&;

      Curseur() = default;
      explicit Curseur(Lecture* lecture) : lecture_(lecture) {}
      reference operator*() const { return lecture_->tampon_[lecture_->position_]; }
      Curseur& operator++() {
        lecture_->avancer();
        return *this;
      }
      Curseur operator++(int) {
        auto copie = *this;
        ++*this;
        return copie;
      }
      // Every cursor at the end is the end.
      bool operator==(const Curseur& autre) const { return au_bout() == autre.au_bout(); }
      bool operator!=(const Curseur& autre) const { return !(*this == autre); }

     private:
      bool au_bout() const { return !lecture_ || lecture_->au_bout(); }
      Lecture* lecture_ = nullptr;
    };

    explicit Lecture(const FichierDeverse& fichier);
    Curseur debut() { return Curseur(this); }
    static Curseur fin() { return Curseur(); }
    // The bytes read so far.
    std::uint64_t lus() const { return lus_; }
    const std::optional<Erreur>& echec() const { return echec_; }

   private:
    bool au_bout() const { return position_ >= longueur_; }
    void avancer();
    void remplir();

    int fd_;
    std::unique_ptr<char[]> tampon_;
    std::size_t position_ = 0;
    std::size_t longueur_ = 0;
    std::uint64_t decalage_ = 0;  // where the next read starts
    std::uint64_t lus_ = 0;
    std::optional<Erreur> echec_;
  };

 private:
  FichierDeverse(int fd, std::filesystem::path chemin) : fd_(fd), chemin_(std::move(chemin)) {}
  int fd_ = -1;
  std::filesystem::path chemin_;  // for error texts
  std::uint64_t taille_ = 0;
};

}  // namespace zarn

#pragma once
// A JSON text as the parser reads it (an input iterator over its bytes), from a file a buffer at a
// time or from memory, which can step over a string's content: the parser then reads "", and the
// content stays where it lies, for its reader to take from there (a picture's base64 is never
// copied by the parser first).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "noyau/erreur.hpp"
#include "noyau/fichier_deverse.hpp"

namespace zarn {

class LectureJson {
 public:
  class Curseur {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Curseur() = default;
    explicit Curseur(LectureJson* lecture) : lecture_(lecture) {}
    reference operator*() const { return lecture_->fenetre_[lecture_->position_]; }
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
    LectureJson* lecture_ = nullptr;
  };

  // The file from its start. A read that fails ends the bytes there and is kept in `echec`.
  explicit LectureJson(const FichierDeverse& fichier);
  // Text in memory, which outlives the reading.
  explicit LectureJson(std::string_view texte);
  LectureJson(const LectureJson&) = delete;
  LectureJson& operator=(const LectureJson&) = delete;

  Curseur debut() { return Curseur(this); }
  static Curseur fin() { return Curseur(); }
  // The bytes read so far, stepped over included.
  std::uint64_t lus() const { return lus_; }
  const std::optional<Erreur>& echec() const { return echec_; }

  // Where a string's content lies: from the file's or the text's start.
  struct Plage {
    std::uint64_t debut = 0;
    std::uint64_t longueur = 0;
  };
  // The next value read, when it is a string without an escape, is stepped over: its content is
  // left where saut() says. A string that the text ends in is stepped over to the end; one holding
  // an escape is read as usual; any other value disarms it.
  void sauter_chaine() { attente_ = true; }
  // The content stepped over since sauter_chaine, once; none when the value was read as usual.
  std::optional<Plage> saut() { return std::exchange(saut_, std::nullopt); }

 private:
  bool au_bout() const { return position_ >= longueur_; }
  // Once per byte the parser takes: kept short, the rest out of line.
  void avancer() {
    const char lu = fenetre_[position_];
    ++lus_;
    if (++position_ >= longueur_) remplir(base_ + longueur_);
    if (attente_) attendre(lu);
  }
  // Armed, after the byte `lu`: on to the value, and over it when it is a string.
  void attendre(char lu);
  // The window from `ou` on: the next buffer of the file, or the rest of the text.
  void remplir(std::uint64_t ou);
  // After the opening quote of the string to step over: on to its closing quote.
  void enjamber();

  const FichierDeverse* fichier_ = nullptr;
  std::unique_ptr<char[]> tampon_;  // a file's
  std::string_view texte_;
  const char* fenetre_ = nullptr;
  std::size_t position_ = 0;
  std::size_t longueur_ = 0;
  std::uint64_t base_ = 0;  // where the window starts
  std::uint64_t lus_ = 0;
  std::optional<Erreur> echec_;
  bool attente_ = false;
  std::optional<Plage> saut_;
};

}  // namespace zarn

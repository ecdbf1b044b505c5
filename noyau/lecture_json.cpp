#include "noyau/lecture_json.hpp"

#include <algorithm>

namespace zarn {

namespace {

// A file is read this much at a time.
constexpr std::size_t TAMPON_LECTURE = 64 * 1024;

}  // namespace

LectureJson::LectureJson(const FichierDeverse& fichier)
    : fichier_(&fichier), tampon_(std::make_unique<char[]>(TAMPON_LECTURE)) {
  remplir(0);
}

LectureJson::LectureJson(std::string_view texte) : texte_(texte) { remplir(0); }

void LectureJson::remplir(std::uint64_t ou) {
  base_ = ou;
  position_ = 0;
  longueur_ = 0;
  if (!fichier_) {
    fenetre_ = texte_.data() + std::min<std::uint64_t>(ou, texte_.size());
    longueur_ = ou < texte_.size() ? texte_.size() - static_cast<std::size_t>(ou) : 0;
    return;
  }
  fenetre_ = tampon_.get();
  auto n = fichier_->lire_a(ou, tampon_.get(), TAMPON_LECTURE);
  if (!n) {
    echec_ = std::move(n.error());
    return;
  }
  longueur_ = *n;
}

void LectureJson::attendre(char lu) {
  // Up to the value: the name's separator and white space.
  if (lu == ':' || lu == ' ' || lu == '\t' || lu == '\n' || lu == '\r') return;
  attente_ = false;
  if (lu == '"') enjamber();
}

void LectureJson::enjamber() {
  const std::uint64_t debut = base_ + position_;
  for (;;) {
    // The text ends within the string (a page cut short): stepped over to the end.
    if (au_bout()) {
      saut_ = Plage{debut, base_ + position_ - debut};
      lus_ += saut_->longueur;
      return;
    }
    const auto c = static_cast<unsigned char>(fenetre_[position_]);
    if (c == '"') {
      saut_ = Plage{debut, base_ + position_ - debut};
      lus_ += saut_->longueur;
      return;
    }
    // An escape (or what no string may hold): read as usual, from its start.
    if (c == '\\' || c < 0x20) {
      remplir(debut);
      return;
    }
    if (++position_ >= longueur_) remplir(base_ + longueur_);
  }
}

}  // namespace zarn

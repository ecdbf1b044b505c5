#include "noyau/fichier_deverse.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "noyau/fichier_atomique.hpp"
#include "noyau/fil_reseau.hpp"

namespace zarn {

namespace {

// Read back this much at a time.
constexpr std::size_t TAMPON_LECTURE = 64 * 1024;

Erreur erreur_systeme(const std::filesystem::path& p, int e) {
  return Erreur::interne(p.string() + " : " + std::strerror(e));
}

}  // namespace

Resultat<FichierDeverse> FichierDeverse::creer(const std::filesystem::path& dossier, std::string_view nom) {
  auto [fd, chemin] = TRY(creer_temporaire(dossier, nom));
  FichierDeverse f(fd, chemin);
  // Nameless from now on: closing it, or the process ending however it does, frees it.
  if (::unlink(chemin.c_str()) != 0) return Echec(erreur_systeme(chemin, errno));
  return f;
}

FichierDeverse::FichierDeverse(FichierDeverse&& autre) noexcept
    : fd_(autre.fd_), chemin_(std::move(autre.chemin_)), taille_(autre.taille_) {
  autre.fd_ = -1;
}

FichierDeverse::~FichierDeverse() {
  if (fd_ >= 0) ::close(fd_);
}

Resultat<void> FichierDeverse::ajouter(std::string_view octets) {
  verifier_hors_fil_reseau("le disque");
  while (!octets.empty()) {
    const auto n = ::pwrite(fd_, octets.data(), octets.size(), static_cast<off_t>(taille_));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Echec(erreur_systeme(chemin_, errno));
    }
    taille_ += static_cast<std::uint64_t>(n);
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Resultat<void> FichierDeverse::vider() {
  if (::ftruncate(fd_, 0) != 0) return Echec(erreur_systeme(chemin_, errno));
  taille_ = 0;
  return {};
}

FichierDeverse::Lecture::Lecture(const FichierDeverse& fichier)
    : fd_(fichier.fd_), tampon_(std::make_unique<char[]>(TAMPON_LECTURE)) {
  remplir();
}

void FichierDeverse::Lecture::avancer() {
  ++lus_;
  if (++position_ >= longueur_) remplir();
}

void FichierDeverse::Lecture::remplir() {
  position_ = 0;
  longueur_ = 0;
  for (;;) {
    const auto n = ::pread(fd_, tampon_.get(), TAMPON_LECTURE, static_cast<off_t>(decalage_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) echec_ = Erreur::interne(std::string("lecture d'un fichier de réception : ") + std::strerror(errno));
    if (n > 0) {
      longueur_ = static_cast<std::size_t>(n);
      decalage_ += longueur_;
    }
    return;
  }
}

}  // namespace zarn

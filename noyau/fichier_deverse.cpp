/*
 * Spills bytes to an unnamed file on disk and reads them back by position. The descriptor belongs
 * to the object from creation to destruction, and taille_ doubles as the append position, so reads
 * and writes pass explicit offsets and share no file cursor. System failures come back as
 * Erreur::Interne with the path the file had.
 */
#include "noyau/fichier_deverse.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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
  // The object owns the descriptor before the unlink is tried, so the failure return closes it
  // too.
  FichierDeverse f(fd, chemin);
  // Nameless from now on: closing it, or the process ending however it does, frees it.
  if (::unlink(chemin.c_str()) != 0) return Echec(erreur_systeme(chemin, errno));
  return f;
}

FichierDeverse::FichierDeverse(FichierDeverse&& autre) noexcept
    : fd_(autre.fd_), chemin_(std::move(autre.chemin_)), taille_(autre.taille_) {
  // -1 marks the moved-from object as owning nothing; otherwise both destructors would close the
  // same number.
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
    // Counted after each partial write: if a later one fails, taille_ still matches what was
    // written and the next call continues there.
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

Resultat<std::size_t> FichierDeverse::lire_a(std::uint64_t decalage, char* tampon, std::size_t n) const {
  verifier_hors_fil_reseau("le disque");
  for (;;) {
    const auto lus = ::pread(fd_, tampon, n, static_cast<off_t>(decalage));
    if (lus >= 0) return static_cast<std::size_t>(lus);
    if (errno != EINTR) return Echec(erreur_systeme(chemin_, errno));
  }
}

Resultat<void> FichierDeverse::lire_plage(std::uint64_t debut, std::uint64_t longueur,
                                          const std::function<bool(std::string_view)>& recevoir) const {
  const auto tampon = std::make_unique<char[]>(TAMPON_LECTURE);
  // With longueur at 150000, full reads take 65536, 65536 and 18928 bytes; a short read only moves
  // debut on by what came.
  while (longueur > 0) {
    const std::size_t n =
        TRY(lire_a(debut, tampon.get(), static_cast<std::size_t>(std::min<std::uint64_t>(TAMPON_LECTURE, longueur))));
    if (n == 0) return Echec(Erreur::interne(chemin_.string() + " : fichier plus court que prévu"));
    if (!recevoir(std::string_view(tampon.get(), n))) return {};
    debut += n;
    longueur -= n;
  }
  return {};
}

}  // namespace zarn

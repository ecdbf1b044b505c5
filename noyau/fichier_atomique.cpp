#include "noyau/fichier_atomique.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "noyau/fil_reseau.hpp"

namespace zarn {

namespace fs = std::filesystem;

namespace {

// What sets the writer's temporary names apart from anything else in a folder (the author's own
// hidden files included), then mkostemp's six characters, which it draws from letters and digits.
constexpr std::string_view MARQUE_TEMPORAIRE = ".zarn-ecriture-";
constexpr std::string_view SUFFIXE_TEMPORAIRE = "XXXXXX";

Erreur erreur_systeme(const fs::path& p, int e) { return Erreur::interne(p.string() + " : " + std::strerror(e)); }

fs::path dossier_de(const fs::path& cible) {
  auto d = cible.parent_path();
  return d.empty() ? fs::path(".") : d;
}

int ecrire_tout(int fd, std::string_view contenu) {
  std::size_t ecrit = 0;
  while (ecrit < contenu.size()) {
    const auto n = ::write(fd, contenu.data() + ecrit, contenu.size() - ecrit);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    ecrit += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

RemplacementFichier::RemplacementFichier(fs::path cible, fs::path temporaire)
    : cible_(std::move(cible)), temporaire_(std::move(temporaire)) {}

RemplacementFichier::RemplacementFichier(RemplacementFichier&& autre) noexcept
    : cible_(std::move(autre.cible_)), temporaire_(std::move(autre.temporaire_)) {
  autre.temporaire_.clear();
}

RemplacementFichier::~RemplacementFichier() {
  if (!temporaire_.empty()) ::unlink(temporaire_.c_str());
}

Resultat<FichierTemporaire> creer_temporaire(const fs::path& dossier, std::string_view nom) {
  verifier_hors_fil_reseau("le disque");
  std::string modele =
      (dossier / ("." + std::string(nom) + std::string(MARQUE_TEMPORAIRE) + std::string(SUFFIXE_TEMPORAIRE))).string();
  const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
  if (fd < 0) return Echec(erreur_systeme(dossier / nom, errno));
  return FichierTemporaire{fd, std::move(modele)};
}

Resultat<RemplacementFichier> preparer_remplacement(const fs::path& cible, std::string_view contenu) {
  // A unique name in the same folder: two writers never share a temporary file, and the rename
  // stays on one file system.
  auto [fd, chemin] = TRY(creer_temporaire(dossier_de(cible), cible.filename().string()));
  RemplacementFichier r(cible, std::move(chemin));
  // mkostemp creates it owner-only.
  int e = ecrire_tout(fd, contenu);
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (e) return Echec(erreur_systeme(cible, e));
  return r;
}

Resultat<void> RemplacementFichier::remplacer() && {
  if (std::rename(temporaire_.c_str(), cible_.c_str()) != 0) return Echec(erreur_systeme(cible_, errno));
  temporaire_.clear();
  const auto dossier = dossier_de(cible_);
  const int d = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return Echec(erreur_systeme(dossier, errno));
  const int e = ::fsync(d) == 0 ? 0 : errno;
  ::close(d);
  if (e) return Echec(erreur_systeme(dossier, e));
  return {};
}

Resultat<void> ecrire_fichier_atomique(const fs::path& cible, std::string_view contenu) {
  auto r = TRY(preparer_remplacement(cible, contenu));
  return std::move(r).remplacer();
}

bool est_temporaire_atomique(std::string_view nom) {
  const std::size_t n = SUFFIXE_TEMPORAIRE.size();
  // ".", a target name of at least one byte, the mark, the random part.
  if (nom.size() < 2 + MARQUE_TEMPORAIRE.size() + n || nom.front() != '.') return false;
  if (nom.substr(nom.size() - n - MARQUE_TEMPORAIRE.size(), MARQUE_TEMPORAIRE.size()) != MARQUE_TEMPORAIRE)
    return false;
  for (char c : nom.substr(nom.size() - n))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::size_t retirer_temporaires_abandonnes(const fs::path& dossier) {
  std::size_t retires = 0;
  std::error_code ec;
  for (const auto& entree : fs::directory_iterator(dossier, ec)) {
    const auto nom = entree.path().filename().string();
    if (!est_temporaire_atomique(nom)) continue;
    // Without following a link: a link or a folder under such a name is not the writer's.
    struct stat st {};
    if (::lstat(entree.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(entree.path().c_str()) == 0) ++retires;
  }
  return retires;
}

}  // namespace zarn

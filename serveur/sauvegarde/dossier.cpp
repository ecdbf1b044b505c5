/*
 * Tells backups from other folder entries by name alone, lists them in byte order, prunes the
 * oldest and reports the folder's state. Pruning and the state both start from the same listing
 * and read age from position: the front is the oldest, the back the newest. Nothing is remembered
 * between calls, so each call reads the folder again.
 */
#include "serveur/sauvegarde/dossier.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include "noyau/environnement.hpp"
#include "types/json.hpp"

namespace zarn::sauvegarde {

namespace fs = std::filesystem;

// The length test asks for at least 5 + 7 = 12 bytes. It refuses "zarn.sqlite" (11) and keeps the
// subtraction in the suffix comparison from wrapping below zero.
bool est_nom_de_sauvegarde(const std::string& nom) {
  constexpr std::string_view PREFIXE = "zarn-", SUFFIXE = ".sqlite";
  if (!utf8_valide(nom) || nom.size() < PREFIXE.size() + SUFFIXE.size()) return false;
  return nom.compare(0, PREFIXE.size(), PREFIXE) == 0 &&
         nom.compare(nom.size() - SUFFIXE.size(), SUFFIXE.size(), SUFFIXE) == 0;
}

namespace {

using Dossier = std::unique_ptr<DIR, int (*)(DIR*)>;

// The folder itself, never through a link.
tl::expected<Dossier, int> ouvrir_dossier(const fs::path& dossier) {
  int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(errno);
  DIR* d = ::fdopendir(fd);
  if (!d) {
    // After a failed fdopendir the descriptor still belongs to this function, and close may
    // overwrite errno, so the cause is saved first. On success closedir closes the descriptor as
    // well.
    int e = errno;
    ::close(fd);
    return tl::unexpected(e);
  }
  return Dossier(d, ::closedir);
}

}  // namespace

Resultat<std::vector<fs::path>> lister_sauvegardes(const fs::path& dossier) {
  auto d = ouvrir_dossier(dossier);
  if (!d) {
    if (d.error() == ENOENT) return std::vector<fs::path>{};
    return Echec(Erreur::interne(std::strerror(d.error())));
  }
  std::vector<fs::path> chemins;
  // An entry that cannot be read is skipped; a listing that fails keeps what it read.
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    dirent* e = ::readdir(d->get());
    if (!e) {
      if (errno == EINTR) continue;
      break;
    }
    if (est_nom_de_sauvegarde(e->d_name)) chemins.push_back(dossier / e->d_name);
  }
  // Byte order is age order because the stamp has a fixed width with the year first.
  std::stable_sort(chemins.begin(), chemins.end(),
                   [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return chemins;
}

void nettoyer_copies_partielles(const fs::path& dossier) {
  auto d = ouvrir_dossier(dossier);
  if (!d) return;
  std::vector<std::string> partielles;
  while (dirent* e = ::readdir(d->get())) {
    std::string_view nom = e->d_name;
    // The copy and the journal SQLite may keep beside it.
    if (nom.starts_with("zarn-") && nom.find(std::string(".sqlite") + std::string(SUFFIXE_PARTIEL)) != nom.npos)
      partielles.emplace_back(nom);
  }
  // Names are collected before the first removal, as deleting during a readdir walk may change
  // what it returns. Going through the open descriptor keeps the removals in the folder that was
  // read.
  for (const auto& nom : partielles) ::unlinkat(::dirfd(d->get()), nom.c_str(), 0);
}

Resultat<void> elaguer_sauvegardes(const fs::path& dossier) {
  auto liste = TRY(lister_sauvegardes(dossier));
  if (liste.size() <= SAUVEGARDES_GARDEES) return {};
  std::size_t a_retirer = liste.size() - SAUVEGARDES_GARDEES;
  // With 32 backups, entries 0 and 1 go. The first failure stops the pruning, and what was already
  // removed stays removed.
  for (std::size_t i = 0; i < a_retirer; ++i) {
    std::error_code ec;
    fs::remove(liste[i], ec);
    if (ec) return Echec(Erreur::interne(ec.message()));
  }
  return {};
}

std::optional<std::string> derniere_depuis_nom(const std::string& n) {
  // Positions counted from 1 in the byte string: 6-13 date digits, 14 any one-byte char,
  // 15-18 hour and minute digits.
  if (n.size() < 18) return std::nullopt;
  auto chiffres = [&](std::size_t de, std::size_t a) {
    for (std::size_t i = de; i <= a; ++i)
      if (!std::isdigit(static_cast<unsigned char>(n[i - 1]))) return false;
    return true;
  };
  // "zarn-20261213-184501.250.sqlite" gives "2026-12-13 18:45". Only digits are checked, not
  // calendar ranges, so month 13 passes.
  if (!chiffres(6, 13) || static_cast<unsigned char>(n[13]) >= 0x80 || !chiffres(15, 18)) return std::nullopt;
  auto b = [&](std::size_t de, std::size_t a) { return n.substr(de - 1, a - de + 1); };
  return b(6, 9) + "-" + b(10, 11) + "-" + b(12, 13) + " " + b(15, 16) + ":" + b(17, 18);
}

Resultat<Sauvegardes> etat_sauvegardes(const fs::path& dossier) {
  auto liste = TRY(lister_sauvegardes(dossier));
  Sauvegardes s;
  s.nombre = liste.size();
  // Only the last name is tried: when it has no stamp, the date stays absent even if older backups
  // have one.
  if (!liste.empty()) s.derniere = derniere_depuis_nom(liste.back().filename().string());
  s.dossier = dossier.string();
  if (!utf8_valide(s.dossier)) s.dossier = std::string(dossier.u8string().begin(), dossier.u8string().end());
  return s;
}

void champs_json(EcrivainJson& e, const Sauvegardes& s) {
  e("derniere", s.derniere);
  e("nombre", s.nombre);
  e("dossier", s.dossier);
}

}  // namespace zarn::sauvegarde

/*
 * Brings the announced installer onto the disk and hands it to the platform. demander_installation
 * lets one task run at a time; the task reuses a matching file or downloads to a ".part" file,
 * which gets its final name once the digest agrees, and then calls the launcher. Progress and
 * outcome go through `maj.installation`, from which the requests' answers are copied.
 * zarn-maj.json is written last and lets the next start recognise a finished download.
 */
#include "serveur/mise_a_jour/installeur.hpp"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "noyau/empreinte.hpp"
#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/transfert.hpp"

namespace zarn::maj {

namespace {

constexpr const char* CIBLE = "zarn_serveur::mise_a_jour";

void supprimer(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// A file descriptor closed on every path out.
struct Descripteur {
  // -1 means nothing to close. Code that closes early must put -1 back, or the destructor would
  // close the same number twice, by then perhaps another thread's file.
  int fd = -1;
  ~Descripteur() {
    if (fd >= 0) ::close(fd);
  }
};

// write may take fewer bytes than offered: if 600 of 1000 go out, the loop offers the other 400.
// An interrupted call is repeated, and a return of 0 counts as failure so that the loop cannot
// spin.
bool ecrire_tout(int fd, std::string_view m) {
  while (!m.empty()) {
    const ssize_t n = ::write(fd, m.data(), m.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    m.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Needs both `annonce.apk` and `annonce.sha256`, which telecharger_installeur checks first. The
// first callback opens the file, the second takes each piece; either one stops the transfer by
// setting `raison` and returning false. On failure the ".part" file is left for the caller to
// remove.
tl::expected<fs::path, RaisonEchec> telecharger(MiseAJour& maj, const Annonce& annonce, const fs::path& dossier) {
  const fs::path part = dossier / "zarn-maj.apk.part";
  const fs::path apk = dossier / "zarn-maj.apk";
  Descripteur fichier;
  Sha256 empreinte;
  std::uint64_t recu = 0;
  std::optional<std::uint64_t> total;
  std::optional<RaisonEchec> raison;
  const auto issue = telecharger_flux(
      maj, *annonce.apk,
      [&](std::optional<std::uint64_t> longueur) {
        total = longueur;
        // Refuses a declared length over the limit before a file is created. Without a declared
        // length, the running total below does the work.
        if (longueur && *longueur > TAILLE_MAX_INSTALLEUR) {
          raison = RaisonEchec::TropGros;
          return false;
        }
        // O_TRUNC drops the remains of an earlier attempt, which would otherwise stay behind a
        // shorter download.
        fichier.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fichier.fd < 0) raison = RaisonEchec::Reseau;
        return !raison;
      },
      [&](std::string_view m) {
        // Counted before writing, so the file cannot grow past the limit, whatever length was
        // declared.
        recu += m.size();
        if (recu > TAILLE_MAX_INSTALLEUR) {
          raison = RaisonEchec::TropGros;
          return false;
        }
        // Hashing the pieces as they arrive avoids reading the whole file again at the end.
        empreinte.ajouter(m);
        if (!ecrire_tout(fichier.fd, m)) {
          raison = RaisonEchec::Reseau;
          return false;
        }
        maj.installation.poser({Installation::Etape::Telechargement, recu, total, {}});
        return true;
      });
  // Tested before the transfer's own outcome, so that TropGros is not reported as a plain Reseau.
  if (raison) return tl::unexpected(*raison);
  if (issue != IssueFlux::Terminee || fichier.fd < 0) return tl::unexpected(RaisonEchec::Reseau);
  // The data is forced to disk before the rename, so a power cut should not leave the final name
  // on a half-written file.
  if (::fsync(fichier.fd) != 0) return tl::unexpected(RaisonEchec::Reseau);
  ::close(std::exchange(fichier.fd, -1));
  // The check comes before the rename, so a download with the wrong digest does not get the name
  // zarn-maj.apk.
  if (empreinte.hex() != *annonce.sha256) return tl::unexpected(RaisonEchec::Empreinte);
  std::error_code ec;
  fs::rename(part, apk, ec);
  if (ec) return tl::unexpected(RaisonEchec::Reseau);
  return apk;
}

// reprendre_installeur wants both keys at the next start. If this write fails, the installer still
// serves the current run but is deleted at that start.
void ecrire_info(const fs::path& dossier, const Annonce& annonce) {
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["version"] = annonce.version;
  j["sha256"] = *annonce.sha256;
  if (auto r = ecrire_fichier_atomique(dossier / "zarn-maj.json", json::ecrire(j)); !r)
    journal::erreur("zarn_serveur::maj", "zarn-maj.json non écrit", {{"erreur", affichage_erreur(r.error())}});
}

}  // namespace

std::optional<std::string> empreinte_fichier(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  Sha256 e;
  std::string tampon(65536, '\0');
  while (f) {
    f.read(tampon.data(), static_cast<std::streamsize>(tampon.size()));
    // The last read usually falls short and ends the loop, yet its bytes count: a file of 100000
    // bytes gives 65536, then 34464.
    e.ajouter(tampon.data(), static_cast<std::size_t>(f.gcount()));
  }
  if (f.bad()) return std::nullopt;
  return e.hex();
}

tl::expected<fs::path, RaisonEchec> telecharger_installeur(MiseAJour& maj, const Annonce& annonce) {
  if (!maj.plateforme || !annonce.apk || !annonce.sha256) return tl::unexpected(RaisonEchec::RienAInstaller);
  const fs::path dossier = maj.plateforme->dossier;
  // The version and the file's presence are cheap to test and come first; the digest then catches
  // a file changed since its download. A file that cannot be read has no digest and is downloaded
  // again.
  if (installeur_deja_telecharge(maj, annonce.version) &&
      empreinte_fichier(dossier / "zarn-maj.apk") == *annonce.sha256)
    return dossier / "zarn-maj.apk";
  // The records of the old installer go before the file itself, so a stop midway leaves no note
  // that vouches for a file already gone or replaced.
  maj.version_installeur.poser(std::nullopt);
  supprimer(dossier / "zarn-maj.json");
  std::error_code ec;
  fs::create_directories(dossier, ec);
  if (ec) return tl::unexpected(RaisonEchec::Reseau);
  supprimer(dossier / "zarn-maj.apk");
  auto r = telecharger(maj, annonce, dossier);
  if (!r) {
    supprimer(dossier / "zarn-maj.apk.part");
    return r;
  }
  maj.version_installeur.poser(annonce.version);
  ecrire_info(dossier, annonce);
  return r;
}

Installation installer_apk(MiseAJour& maj, const Annonce& annonce) {
  const auto chemin = telecharger_installeur(maj, annonce);
  if (!chemin) return Installation::echec(chemin.error());
  maj.installation.poser({Installation::Etape::Verifiee, 0, std::nullopt, {}});
  tl::expected<bool, std::string> lance = tl::unexpected(std::string());
  // This runs inside a task's thread, where an escaping exception would end the whole program.
  try {
    lance = maj.plateforme->lancer(*chemin);
  } catch (...) {
    return Installation::echec(RaisonEchec::Installeur);
  }
  if (!lance) {
    journal::avert(CIBLE, "installeur d'Android : " + lance.error());
    return Installation::echec(RaisonEchec::Installeur);
  }
  return {*lance ? Installation::Etape::Autorisation : Installation::Etape::Lancee, 0, std::nullopt, {}};
}

Installation demander_installation(MiseAJour& maj) {
  auto annonce = maj.annonce_nouvelle.copie();
  if (!annonce || !annonce->apk || !maj.plateforme) {
    maj.installation.poser(Installation::echec(RaisonEchec::RienAInstaller));
    return maj.installation.copie();
  }
  // While an installation is running, a further request leaves its wish in installation_demandee
  // and gets the current progress.
  if (maj.installeur_en_cours.exchange(true)) {
    maj.installation_demandee.store(true);
    return maj.installation.copie();
  }
  // Set before the task starts, so the answer does not show the outcome of an earlier attempt.
  maj.installation.poser({Installation::Etape::Telechargement, 0, std::nullopt, {}});
  maj.lancer_tache([&maj, a = std::move(*annonce)] {
    // The final state is set before the flags are lowered; the other way round, it could overwrite
    // the progress of a newly started request.
    maj.installation.poser(installer_apk(maj, a));
    maj.installation_demandee.store(false);
    maj.installeur_en_cours.store(false);
  });
  return maj.installation.copie();
}

bool ouvrir_page_telechargement(MiseAJour& maj) {
  const auto annonce = maj.annonce_nouvelle.copie();
  if (!annonce) return false;
  maj.ouvreur->ouvrir(annonce->lien);
  return true;
}

void champs_json(EcrivainJson& e, const Installation& i) {
  using E = Installation::Etape;
  // Indexed by the enumerator's value, so the names must keep the order of Installation::Etape,
  // and those below the order of RaisonEchec.
  static constexpr std::string_view ETAPES[] = {"rien",         "telechargement", "verifiee",
                                                "autorisation", "lancee",         "echec"};
  static constexpr std::string_view RAISONS[] = {"reseau", "empreinte", "trop_gros", "rien_a_installer", "installeur"};
  e("etape", ETAPES[static_cast<int>(i.etape)]);
  if (i.etape == E::Telechargement) {
    e("recu", i.recu);
    e("total", i.total);
  }
  if (i.etape == E::Echec) e("raison", RAISONS[static_cast<int>(i.raison)]);
}

}  // namespace zarn::maj

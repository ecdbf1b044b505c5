/*
 * Fetches an announced interface package into memory, checks it and turns it into a folder of the
 * store that the registry names as `prochain`. A request enters through installer_paquet_annonce;
 * telecharger_paquet bounds the size and checks digest and signature, then ranger_paquet unpacks
 * into a staging folder and renames it. The last two return the reason for a failure, or an empty
 * optional for success. paquet_en_cours admits one download at a time, while verrou_magasin covers
 * the registry and the files but not the transfer.
 */
#include "serveur/mise_a_jour/paquet.hpp"

#include <atomic>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <zip.h>

#include "noyau/empreinte.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/transfert.hpp"
#include "serveur/mise_a_jour/verification.hpp"
#include "types/casse.hpp"

namespace zarn::maj {

namespace {

constexpr const char* CIBLE = "zarn_serveur::mise_a_jour";

std::optional<std::string> echec(std::string_view texte) { return std::string(texte); }

// Clears the busy mark however the attempt ends.
struct Occupation {
  // Build the guard only after winning exchange(true) on this flag; built earlier, a refused
  // caller would clear the mark of the download still running.
  std::atomic<bool>& drapeau;
  ~Occupation() { drapeau.store(false); }
};

// The entry name as relative components, '/' and '\' both separating; nothing when it names a
// root, a drive, '.', '..' or holds a NUL.
std::optional<std::vector<std::string>> composants_surs(std::string_view nom) {
  if (nom.empty() || nom.front() == '/' || nom.front() == '\\') return std::nullopt;
  std::vector<std::string> r;
  std::size_t debut = 0;
  // Runs one step past the last character so that the final component is closed like the others:
  // "a//b" gives "a", then an empty piece that is skipped, then "b".
  for (std::size_t i = 0; i <= nom.size(); ++i) {
    if (i < nom.size() && nom[i] != '/' && nom[i] != '\\') continue;
    const auto c = nom.substr(debut, i - debut);
    debut = i + 1;
    if (c.empty()) continue;
    if (c == "." || c == ".." || c.find(':') != std::string_view::npos || c.find('\0') != std::string_view::npos)
      return std::nullopt;
    r.emplace_back(c);
  }
  if (r.empty()) return std::nullopt;
  return r;
}

// Unpacks into `etape`; the failure text otherwise (the caller removes the folder).
std::optional<std::string> deplier(std::string_view archive, const fs::path& etape) {
  auto a = ouvrir_archive(archive);
  if (!a) return echec("zip illisible");
  zip_t* za = a->poignee();
  const zip_int64_t n = zip_get_num_entries(za, 0);
  if (n < 0) return echec("zip illisible");
  if (static_cast<std::uint64_t>(n) > ENTREES_MAX_ARCHIVE) return echec("trop de fichiers");
  std::error_code ec;
  fs::create_directories(etape, ec);
  if (ec) return echec("dossier impossible");

  std::uint64_t total = 0;
  std::string tampon;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(n); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) return echec("zip illisible");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return echec("zip illisible");
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
      return echec("zip illisible");
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(za, i, 0), &zip_fclose);
    if (!f) return echec("zip illisible");
    const std::string_view nom(st.name);
    const auto composants = composants_surs(nom);
    if (!composants) return echec("chemin interdit");
    fs::path cible = etape;
    for (const auto& c : *composants) cible /= c;

    if (nom.back() == '/' || nom.back() == '\\') {
      fs::create_directories(cible, ec);
      if (ec) return echec("dossier impossible");
      continue;
    }
    fs::create_directories(cible.parent_path(), ec);
    if (ec) return echec("dossier impossible");
    // Never more than one byte past what the total may still take.
    const std::uint64_t reste = TAILLE_MAX_DEPLIEE - total;
    tampon.clear();
    // The directory's size is only a hint, and never more than the allowance is taken from it.
    if (st.valid & ZIP_STAT_SIZE) tampon.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, reste + 1)));
    char morceau[65536];
    for (;;) {
      // With 10 bytes of allowance left, up to 11 are read: the eleventh pushes `total` over the
      // limit and is refused below, without inflating the rest of the entry.
      const std::uint64_t voulu = std::min<std::uint64_t>(sizeof morceau, reste + 1 - tampon.size());
      if (voulu == 0) break;
      const zip_int64_t lu = zip_fread(f.get(), morceau, voulu);
      if (lu < 0) return echec("zip illisible");
      if (lu == 0) break;
      tampon.append(morceau, static_cast<std::size_t>(lu));
    }
    total += tampon.size();
    if (total > TAILLE_MAX_DEPLIEE) return echec("paquet trop gros");
    std::ofstream sortie(cible, std::ios::binary | std::ios::trunc);
    sortie.write(tampon.data(), static_cast<std::streamsize>(tampon.size()));
    sortie.close();
    // Checked after close, so a failure while flushing the buffered bytes counts too.
    if (!sortie) return echec("écriture impossible");
  }
  // symlink_status does not follow links, so a link named index.html does not count, and a missing
  // file fails the same test.
  if (!fs::is_regular_file(fs::symlink_status(etape / "index.html", ec))) return echec("paquet sans index.html");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ranger_paquet(Magasin& magasin, std::uint32_t numero, std::string_view archive,
                                         const std::optional<std::string>& notes) {
  if (!peut_installer(magasin.registre, numero)) return echec("paquet déjà là ou refusé");
  const fs::path final = dossier_paquet(magasin.dossier, numero);
  // For package 3 the staging folder is paquets/3.part beside paquets/3, so the move at the end is
  // a rename within one folder. Whatever an interrupted attempt left there is removed first, or
  // its files would mix with the new ones.
  const fs::path etape = final.parent_path() / (std::to_string(numero) + ".part");
  std::error_code ec;
  fs::remove_all(etape, ec);
  if (auto refus = deplier(archive, etape)) {
    fs::remove_all(etape, ec);
    return refus;
  }
  // A folder that is not empty cannot be renamed over, so an old one with this number goes first.
  fs::remove_all(final, ec);
  fs::rename(etape, final, ec);
  if (ec) return echec("rangement impossible");
  magasin.registre.prochain = numero;
  if (notes) {
    const auto propre = retirer_blancs_unicode(*notes);
    if (!propre.empty()) magasin.registre.notes[numero] = std::string(propre);
  }
  // Saving comes before cleaning, so the registry names the new package before the folder of a
  // replaced `prochain` is removed.
  enregistrer_registre(magasin);
  nettoyer_paquets(magasin);
  return std::nullopt;
}

std::optional<std::string> telecharger_paquet(MiseAJour& maj, const PaquetAnnonce& paquet) {
  {
    // Held just for this test; keeping it through the download would block confirmer_paquet and
    // the watchdog.
    std::lock_guard v(maj.verrou_magasin);
    if (!maj.magasin || !maj.cle_signature) return echec("pas de magasin");
  }
  if (maj.paquet_en_cours.exchange(true)) return echec("déjà en cours");
  Occupation occupation{maj.paquet_en_cours};

  std::string archive;
  bool trop_gros = false;
  const auto issue = telecharger_flux(
      maj, paquet.zip,
      [&](std::optional<std::uint64_t> longueur) {
        trop_gros = longueur && *longueur > TAILLE_MAX_ARCHIVE;
        return !trop_gros;
      },
      [&](std::string_view m) {
        archive.append(m);
        // The announced length may be missing or wrong, so the bytes received are counted as well.
        trop_gros = archive.size() > TAILLE_MAX_ARCHIVE;
        return !trop_gros;
      });
  // Tested before `issue`, since a refusal by either callback also ends the transfer and could
  // otherwise be reported as a transfer failure.
  if (trop_gros) return echec("paquet trop gros");
  switch (issue) {
    case IssueFlux::Terminee: break;
    case IssueFlux::PasDeReponse: return echec("pas de réponse");
    case IssueFlux::Refusee: return echec("réponse en erreur");
    case IssueFlux::Coupee:
    case IssueFlux::Arretee: return echec("lecture coupée");
  }
  if (empreinte_hex(archive) != paquet.sha256) return echec("empreinte fausse");
  if (!verifier_signature(maj, archive, paquet.sig)) return echec("signature fausse");
  std::lock_guard v(maj.verrou_magasin);
  return ranger_paquet(*maj.magasin, paquet.numero, archive, paquet.notes);
}

bool installer_paquet_annonce(MiseAJour& maj) {
  const auto annonce = maj.derniere_annonce.copie();
  if (!annonce) return false;
  const auto offre = offre_paquet(maj, *annonce);
  if (!offre) return false;
  const auto refus = telecharger_paquet(maj, *annonce->paquet);
  if (!refus) return true;
  journal::info(CIBLE, "paquet d'interface non rangé : " + *refus);
  std::lock_guard v(maj.verrou_magasin);
  return maj.magasin && maj.magasin->registre.prochain == offre->numero;
}

void confirmer_paquet(MiseAJour& maj) {
  std::lock_guard v(maj.verrou_magasin);
  // Without a trial nothing is written, so a repeated confirmation changes nothing.
  if (!maj.magasin || !maj.magasin->registre.essai) return;
  maj.magasin->registre.essai = false;
  maj.magasin->registre.lancements = 0;
  enregistrer_registre(*maj.magasin);
}

}  // namespace zarn::maj

/*
 * Keeps files by name in one folder and gives them back, with reads that miss and writes that do
 * nothing when the folder path is empty. A write goes through an atomic replacement and then trims
 * the folder to its bound. Nothing is remembered in memory: sizes and dates are read from the disk
 * at each trim.
 */
#include "serveur/plateforme/cache_rendus.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "noyau/fichier_atomique.hpp"

namespace fs = std::filesystem;

namespace zarn {

namespace {

void creer_dossier(const fs::path& dossier) {
  std::error_code ec;
  fs::create_directories(dossier, ec);
  // Inside the owner-only data directory, and owner-only itself.
  ::chmod(dossier.c_str(), 0700);
}

}  // namespace

CacheRendus::CacheRendus(fs::path dossier, std::uint64_t octets_max)
    : dossier_(std::move(dossier)), octets_max_(octets_max) {
  if (!dossier_.empty()) creer_dossier(dossier_);
}

std::optional<std::string> CacheRendus::lire(std::string_view nom) const {
  if (dossier_.empty()) return std::nullopt;
  std::ifstream f(dossier_ / nom, std::ios::binary);
  if (!f) return std::nullopt;
  std::string contenu{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  if (f.bad()) return std::nullopt;
  return contenu;
}

bool CacheRendus::contient(std::string_view nom) const {
  std::error_code ec;
  return !dossier_.empty() && fs::is_regular_file(dossier_ / nom, ec);
}

void CacheRendus::ecrire(std::string_view nom, std::string_view contenu) const {
  if (dossier_.empty()) return;
  if (!ecrire_fichier_atomique(dossier_ / nom, contenu)) {
    // A folder removed while the studio runs (a cleaning of the disk) is made again.
    std::error_code ec;
    // A folder still there means the write failed for another reason, which a second try would not
    // cure.
    if (fs::exists(dossier_, ec) || ec) return;
    creer_dossier(dossier_);
    if (!ecrire_fichier_atomique(dossier_ / nom, contenu)) return;
  }
  tailler();
}

void CacheRendus::tailler() const {
  struct Fichier {
    fs::file_time_type date;
    std::uint64_t taille;
    fs::path chemin;
  };
  std::vector<Fichier> fichiers;
  std::uint64_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dossier_, ec)) {
    std::error_code ec_fichier;
    if (!e.is_regular_file(ec_fichier)) continue;
    const auto taille = e.file_size(ec_fichier);
    const auto date = e.last_write_time(ec_fichier);
    if (ec_fichier) continue;
    fichiers.push_back({date, taille, e.path()});
    total += taille;
  }
  if (total <= octets_max_) return;
  // Sorted by last write, which a read doesn't renew. With a bound of 100 and files of 60, 30 and
  // 40 from oldest to newest, removing the first brings 130 down to 70 and the loop stops.
  std::ranges::sort(fichiers, {}, &Fichier::date);
  for (const auto& f : fichiers) {
    if (total <= octets_max_) break;
    std::error_code ec_retrait;
    // A file that can't be removed still counts, so the next newer one goes in its place.
    if (fs::remove(f.chemin, ec_retrait)) total -= f.taille;
  }
}

}  // namespace zarn

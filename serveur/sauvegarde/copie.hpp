#pragma once
// Copies of the live database into the backup folder: one consistent copy through SQLite's
// online backup, made from a connection of its own so that requests go on meanwhile, then
// pruning. The background task copies at start when the newest copy is over an hour old, then
// every interval when anything was committed to the file since the newest copy (through the
// shared connection, a sync cycle's, another program); the shutdown copies on the same condition.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "noyau/base/base.hpp"
#include "noyau/erreur.hpp"
#include "noyau/reveil.hpp"
#include "serveur/sauvegarde/dossier.hpp"

namespace zarn::sauvegarde {

struct CopieBase {
  BasePartagee base;
  std::filesystem::path dossier;
};

// The copy itself, from a connection of its own on the database file `fichier`, through SQLite's
// online backup: it never takes the shared lock. Whether the copy reached its name (a failed
// checkpoint or pruning afterwards still fails the whole), and the outcome.
struct CopieFichier {
  bool copie = false;
  Resultat<void> resultat;
};
CopieFichier copier_fichier_base(const std::filesystem::path& fichier, const std::filesystem::path& dossier);

// One copy, whatever changed, without the shared lock; copies run one at a time.
Resultat<void> sauvegarder_base(const BasePartagee& base, const std::filesystem::path& dossier);

// Start step: copies when there is no backup, the newest cannot be read, or it is more than an
// hour old by the system clock. Otherwise the newest copy is taken to hold the database as it
// was opened. A failed copy counts as that decision, so that the first change is copied.
Resultat<void> copier_si_ancienne(const BasePartagee& base, const std::filesystem::path& dossier);
// Periodic and shutdown step: copies only when anything was committed to the file since the
// newest copy (or since the start step's decision). Whether a copy was made.
Resultat<bool> copier_si_changee(const BasePartagee& base, const std::filesystem::path& dossier);

// The background task. It runs on a thread of its own until the object is destroyed.
class TacheCopies {
 public:
  explicit TacheCopies(CopieBase copie, std::chrono::steady_clock::duration intervalle = std::chrono::seconds(600));
  ~TacheCopies();
  TacheCopies(const TacheCopies&) = delete;
  TacheCopies& operator=(const TacheCopies&) = delete;

  // The background passes done since the start, whether they copied or not.
  std::uint64_t passages() const { return passages_.load(); }

 private:
  void boucle();
  CopieBase copie_;
  std::chrono::steady_clock::duration intervalle_;
  Reveil reveil_;
  std::atomic<std::uint64_t> passages_{0};
  std::thread fil_;
};

// A copy on request, then the folder's state.
Resultat<Sauvegardes> sauvegarder_maintenant(const BasePartagee& base, const std::filesystem::path& dossier);

}  // namespace zarn::sauvegarde

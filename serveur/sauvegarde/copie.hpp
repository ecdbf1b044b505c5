#pragma once
// Copies of the live database into the backup folder: one consistent VACUUM INTO copy, then
// pruning. The background task copies at start when the newest copy is over an hour old, then
// every interval when rows changed through the shared connection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "noyau/base/base.hpp"
#include "noyau/erreur.hpp"
#include "serveur/sauvegarde/dossier.hpp"

namespace zarn::sauvegarde {

struct CopieBase {
  std::optional<std::filesystem::path> chemin_base;
  BasePartagee base;
  std::filesystem::path dossier;
};

// The caller holds the lock (inside avec_base, or through the shutdown).
Resultat<void> sauvegarder_base(Connexion& c, const std::filesystem::path& dossier);

// Start step: copies when there is no backup, the newest cannot be read, or it is more than
// an hour old by the system clock. Returns the connection's total-changes count.
Resultat<std::uint64_t> copier_si_ancienne(Connexion& c, const std::filesystem::path& dossier);
// Periodic step: copies only when the total-changes count differs from `vus`.
Resultat<std::uint64_t> copier_si_changee(Connexion& c, const std::filesystem::path& dossier, std::uint64_t vus);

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
  std::mutex verrou_;
  std::condition_variable reveil_;
  bool arret_ = false;
  std::atomic<std::uint64_t> passages_{0};
  std::thread fil_;
};

// A copy on request, then the folder's state.
Resultat<Sauvegardes> sauvegarder_maintenant(Connexion& c, const std::filesystem::path& dossier);

}  // namespace zarn::sauvegarde

#pragma once
// The built-in dictation hub: the engine, the broadcast ring every open stream reads, and the
// little shared state of the commands (session numbers, the last blocking problem, the pending
// start, the session language, the latency samples). Built once at start, never replaced.
//
// Each mutex is taken alone, for a few operations, never while calling the engine.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "serveur/communs/anneau_diffusion.hpp"
#include "serveur/dictee/evenement.hpp"
#include "serveur/dictee/moteur.hpp"

namespace zarn::dictee {

inline constexpr std::size_t PLACES_DICTEE = 256;
inline constexpr std::size_t ECHANTILLONS_GARDES = 30;

// Whole milliseconds, oldest first, at most 30 each.
struct Mesures {
  std::vector<std::uint64_t> moteur_ecoute;  // commencer → the engine's pret
  std::vector<std::uint64_t> appui_ecoute;   // the author's press → listening (interface)
  std::vector<std::uint64_t> fin_texte;      // end of speech or « Terminer » → text
};

// Drops the oldest sample when the list is full, then appends.
void garder_mesure(std::vector<std::uint64_t>& liste, std::uint64_t ms);

class HubDicteeNative : public std::enable_shared_from_this<HubDicteeNative> {
 public:
  // Without an engine the hub still answers: "moteur_absent", and streams of keep-alives only.
  static std::shared_ptr<HubDicteeNative> creer(std::shared_ptr<MoteurNatif> moteur);

  const std::shared_ptr<MoteurNatif>& moteur() const { return moteur_; }
  AnneauDiffusion<EvenementDictee>& emetteur() { return emetteur_; }

  std::uint64_t nouvelle_session() { return ++compteur_sessions_; }

  std::optional<std::string_view> manque() const;
  void fixer_manque(std::optional<std::string_view> code);

  void noter_appel(std::uint64_t session, std::chrono::steady_clock::time_point quand);
  std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>> prendre_appel();

  std::string_view langue_session() const;
  void fixer_langue_session(std::string_view langue);  // a static code of langue_moteur

  // Runs `f` on the samples under their lock.
  template <class F>
  auto avec_mesures(F&& f) {
    std::lock_guard l(verrou_mesures_);
    return f(mesures_);
  }

  // A new rappel for the engine: relays to this hub while it exists, does nothing after.
  RappelDictee rappel();

 private:
  explicit HubDicteeNative(std::shared_ptr<MoteurNatif> moteur) : moteur_(std::move(moteur)) {}

  AnneauDiffusion<EvenementDictee> emetteur_{PLACES_DICTEE};
  const std::shared_ptr<MoteurNatif> moteur_;
  std::atomic<std::uint64_t> compteur_sessions_{0};
  mutable std::mutex verrou_manque_;
  std::optional<std::string_view> manque_;
  std::mutex verrou_appel_;
  std::optional<std::pair<std::uint64_t, std::chrono::steady_clock::time_point>> appel_en_cours_;
  mutable std::mutex verrou_langue_;
  std::string_view langue_session_ = "fr";
  std::mutex verrou_mesures_;
  Mesures mesures_;
};

// The body of every rappel: measures, the last blocking problem, spoken punctuation in the
// session's language, then the broadcast (dropped when no stream is open). Dictated texts are
// never logged, only durations and codes.
void relayer_evenement_natif(const std::weak_ptr<HubDicteeNative>& hub, EvenementDictee e);

}  // namespace zarn::dictee

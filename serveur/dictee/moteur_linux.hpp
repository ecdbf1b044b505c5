#pragma once
// The built-in dictation engine of Linux: a worker thread "zarn-dictee" that owns the recogniser
// and the microphone, fed by a first-in first-out channel of commands. The engine's operations
// only post commands (`preparer` then waits for its reply). While a session listens, the worker
// reads the microphone in short waits between commands, hands the sound to the recogniser and
// reports partial texts, final texts at each end of utterance, then the end of the session.
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "serveur/dictee/moteur.hpp"
#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee {

struct ReglagesMoteurLinux {
  // A session with no speech for this long ends by itself (a `fin` without `ms`).
  std::chrono::milliseconds silence_max = std::chrono::minutes(30);
  // A microphone that gives no sample at all for this long is lost (a stuck sound server).
  std::chrono::milliseconds muet_max = std::chrono::seconds(3);
  // One utterance is cut into final texts of at most this much speech, so memory stays bounded.
  std::chrono::milliseconds enonce_max = std::chrono::seconds(30);
  // How long one read of the microphone may wait; commands are looked at between reads.
  std::chrono::milliseconds attente_lecture = std::chrono::milliseconds(50);
};

// The recogniser's tag for a code of langue_moteur: "en" → "en-US", …, anything else "fr-FR".
std::string_view etiquette_langue(std::string_view langue);

// The platform language chosen for a tag: the first equal to it ignoring ASCII case, else the
// first whose first two bytes match (at a character boundary); none when nothing matches.
std::optional<std::size_t> choisir_langue(const std::vector<std::string>& langues, std::string_view etiquette);

class MoteurLinux final : public MoteurNatif {
 public:
  struct Canal;

  // Starts the worker. The engine stops it when the last reference goes.
  static std::shared_ptr<MoteurLinux> lancer(std::shared_ptr<Reconnaisseurs> reconnaisseurs, OuvrirSourceVoix micro,
                                             ReglagesMoteurLinux reglages = {});
  ~MoteurLinux() override;

  std::string_view plateforme() const override { return "linux"; }
  std::optional<std::string_view> preparer(std::string_view langue) override;
  void commencer(std::uint64_t session, std::string_view langue, RappelDictee rappel) override;
  void arreter(std::uint64_t session) override;
  void annuler(std::uint64_t session) override;
  // No settings page to open on this platform.
  bool ouvrir_reglage(std::string_view quoi) override;

  explicit MoteurLinux(std::shared_ptr<Canal> canal);

 private:
  std::shared_ptr<Canal> canal_;
};

}  // namespace zarn::dictee

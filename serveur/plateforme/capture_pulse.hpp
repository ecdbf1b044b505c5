#pragma once
// A recording stream of the machine's sound server (PulseAudio, or PipeWire through the same
// protocol), captured by a child program (serveur/plateforme/capture_enfant.hpp) so that the
// sound server's client library can never hold the studio. Shared by the features that capture
// sound; each one says which device, which format and how small the fragments are.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace zarn {

struct OptionsCapturePulse {
  std::string appareil;        // "@DEFAULT_SOURCE@", "@DEFAULT_MONITOR@"…
  std::string nom;             // the stream's name, as the server's tools show it
  bool flottant = true;        // float32le, else signed 16-bit little-endian
  std::uint32_t taux = 48000;  // frames per second
  std::uint8_t canaux = 2;
  std::uint32_t octets_fragment = 0;   // the server's fragment size; 0 leaves it to the server
  std::optional<std::string> serveur;  // none: the one the environment names
  std::filesystem::path programme;     // a program with the capture mode; empty: the running one
  // How long the child may take to have its stream running (its own set-up gives up after 5 s to
  // connect and 5 s for the stream to start); past it, the child is ended.
  std::chrono::milliseconds delai{15'000};
};

// A failure with the library's error number (PA_ERR_…) and its text.
struct EchecPulse {
  int code = 0;
  std::string texte;
};

// One fragment, valid until `liberer`. No data with a length is a hole: that much silence.
struct MorceauPulse {
  const void* donnees = nullptr;
  std::size_t octets = 0;
};

class CapturePulse {
 public:
  // One set-up attempt, bounded in time (`delai`). Never starts a sound server of its own.
  static tl::expected<std::unique_ptr<CapturePulse>, EchecPulse> ouvrir(const OptionsCapturePulse& options);
  ~CapturePulse();
  CapturePulse(const CapturePulse&) = delete;
  CapturePulse& operator=(const CapturePulse&) = delete;

  // The next fragment (0 bytes when none is ready), the same one until `liberer`; a failed
  // server or stream, or a child that ended, is an error.
  tl::expected<MorceauPulse, EchecPulse> regarder();
  // Done with the fragment of the last `regarder`.
  void liberer();
  // Blocks until data may be readable, the stream or the server changed state, or `delai` passed.
  void attendre(std::chrono::milliseconds delai);

  struct Interne;

 private:
  explicit CapturePulse(std::unique_ptr<Interne> i);
  std::unique_ptr<Interne> i_;
};

}  // namespace zarn

#pragma once
// What the rhythm capture reads: any source of 48 kHz stereo float frames (left then right) that
// hands out packets as they become ready. One object is one set-up attempt; its failures carry
// the source's own text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "noyau/erreur.hpp"

namespace zarn::rythme {

inline constexpr std::uint32_t TAUX_ECHANTILLONS = 48000;
inline constexpr std::uint32_t CANAUX = 2;

struct PaquetAudio {
  const float* trames = nullptr;  // CANAUX floats per frame; ignored when `silencieux`
  std::uint32_t nombre = 0;       // frames
  bool silencieux = false;        // counts as that many frames of zeros
};

class SourceAudio {
 public:
  virtual ~SourceAudio() = default;
  // Frames in the next packet; 0 when none is ready.
  virtual Resultat<std::uint32_t> prochain() = 0;
  // The next packet, valid until `rendre`.
  virtual Resultat<PaquetAudio> prendre() = 0;
  virtual Resultat<void> rendre(std::uint32_t trames) = 0;
  // The capture is asked to stop; failures do not matter any more.
  virtual void arreter() = 0;
};

// Sets up one attempt: the source started, or why not.
using OuvrirSourceAudio = std::function<Resultat<std::unique_ptr<SourceAudio>>()>;

// The capture's time and pauses, so that a test can run it on a clock of its own.
class HorlogeCapture {
 public:
  virtual ~HorlogeCapture() = default;
  virtual std::chrono::steady_clock::time_point maintenant() = 0;
  virtual void dormir(std::chrono::milliseconds duree) = 0;
};

HorlogeCapture& horloge_systeme();

}  // namespace zarn::rythme

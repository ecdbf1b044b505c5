#pragma once
// The capture engine: one thread, "zarn-rythme", reduces what a source plays to one measurement
// per block of 1116 frames and hands it to the hub, sends a zero measurement when no packet came
// for 23 ms, and gives up with "indisponible" after six failed set-ups in its life.
#include <chrono>
#include <cstdint>
#include <memory>

#include "serveur/rythme/evenement.hpp"
#include "serveur/rythme/source_audio.hpp"

namespace zarn::rythme {

inline constexpr float COEFFICIENT_FILTRE = 0.019256849f;  // one-pole low-pass, ~150 Hz at 48 kHz
inline constexpr std::uint32_t TRAMES_BLOC = 1116;         // ~23.25 ms
inline constexpr std::uint32_t TRAMES_TAMPON = 24000;      // half a second
inline constexpr std::chrono::milliseconds ATTENTE_MESURE_VIDE{23};
inline constexpr std::chrono::milliseconds PAUSE_SONDAGE{10};
inline constexpr std::chrono::milliseconds PAUSE_REPRISE{800};
inline constexpr int ESSAIS_MAX = 6;

// Runs set-up attempts and captures until the rappel answers false or the sixth attempt fails.
// The clock starts once for the whole run, so that times never go back across attempts.
void boucle_capture(const OuvrirSourceAudio& ouvrir, HorlogeCapture& horloge, const RappelRythme& rappel);

class MoteurCapture final : public MoteurRythme {
 public:
  explicit MoteurCapture(OuvrirSourceAudio ouvrir) : ouvrir_(std::move(ouvrir)) {}
  bool demarrer(bool demande, RappelRythme rappel) override;

 private:
  const OuvrirSourceAudio ouvrir_;
};

}  // namespace zarn::rythme

#pragma once
// The machine's sound server as the rhythm's capture source: the monitor of the default output,
// 48 kHz stereo float, read in fragments of 10 ms (serveur/plateforme/capture_pulse).
#include "serveur/rythme/source_audio.hpp"

namespace zarn::rythme {

// One set-up attempt against the sound server the environment names (PULSE_SERVER, or the user's
// runtime folder). Never starts a server of its own.
Resultat<std::unique_ptr<SourceAudio>> ouvrir_moniteur_pulse();

}  // namespace zarn::rythme

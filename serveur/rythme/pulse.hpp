#pragma once
// The machine's sound server (PulseAudio, or PipeWire through the same protocol) as a capture
// source: the monitor of the default output, 48 kHz stereo float, read in small fragments.
#include "serveur/rythme/source_audio.hpp"

namespace zarn::rythme {

// One set-up attempt against the sound server the environment names (PULSE_SERVER, or the user's
// runtime folder). Never starts a server of its own.
Resultat<std::unique_ptr<SourceAudio>> ouvrir_moniteur_pulse();

}  // namespace zarn::rythme

#pragma once
// The built-in dictation stream: every event published after it opens, one data line each, and a
// keep-alive comment after each quiet spell, until the client leaves.
#include <chrono>

#include "serveur/dictee/hub.hpp"
#include "serveur/http/flux.hpp"

namespace zarn::dictee {

inline constexpr std::chrono::milliseconds VEILLE_FLUX_DICTEE{15000};

// Subscribes at once (before the stream's head goes out) and gives the body that writes.
http::CorpsFlux preparer_flux_dictee(HubDicteeNative& hub, std::chrono::milliseconds veille = VEILLE_FLUX_DICTEE);

}  // namespace zarn::dictee

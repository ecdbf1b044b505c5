#pragma once
// The rhythm stream: the last state first, then every event of the hub, a keep-alive comment
// after each quiet spell, until the client leaves.
#include <chrono>
#include <cstdint>

#include "serveur/http/flux.hpp"
#include "serveur/rythme/hub.hpp"

namespace zarn::rythme {

inline constexpr std::chrono::milliseconds VEILLE_FLUX{15000};

// Subscribes at once (before the stream's head goes out) and gives the body that writes.
http::CorpsFlux preparer_flux_rythme(HubRythme& hub, std::uint8_t demander,
                                     std::chrono::milliseconds veille = VEILLE_FLUX);

}  // namespace zarn::rythme

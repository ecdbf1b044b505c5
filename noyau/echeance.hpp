#pragma once
// Work that must end by a deadline, whatever the network does: past it, the work's Abandon is
// raised, so that every exchange it makes (and the one in flight) stops.
#include <chrono>
#include <functional>

#include "noyau/abandon.hpp"

namespace zarn {

// Runs `travail` on the calling thread and returns when it ends; `abandon` is raised at `echeance`
// if it is still running then.
void sous_echeance(Abandon& abandon, std::chrono::steady_clock::time_point echeance,
                   const std::function<void()>& travail);

}  // namespace zarn

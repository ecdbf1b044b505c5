#pragma once
// The built-in dictation engine of this machine, as the server start hands it to the hub.
#include <filesystem>
#include <memory>

#include "serveur/dictee/moteur.hpp"

namespace zarn::dictee {

// The Linux engine over PocketSphinx and the sound server's microphone when `modeles` holds at
// least one complete model; none otherwise. Loads no model (the worker does, on first use).
std::shared_ptr<MoteurNatif> moteur_dictee_systeme(const std::filesystem::path& modeles);

}  // namespace zarn::dictee

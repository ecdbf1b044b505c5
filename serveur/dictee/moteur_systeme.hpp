#pragma once
// The built-in dictation engine of this machine, as the server start hands it to the hub.
#include <filesystem>
#include <memory>

#include "serveur/dictee/moteur.hpp"

namespace zarn::dictee {

// The Linux engine over PocketSphinx and the sound server's microphone when `modeles` holds at
// least one complete model; none otherwise. Loads no model (the worker does, on first use), and
// then none of whose files is one of the live database's at `chemin_base`.
std::shared_ptr<MoteurNatif> moteur_dictee_systeme(const std::filesystem::path& modeles,
                                                   const std::filesystem::path& chemin_base);

}  // namespace zarn::dictee

#pragma once
// The microphone through the machine's sound server: its default source, resampled by the server
// to 16 kHz mono 16-bit, read in fragments of 50 ms.
#include <filesystem>
#include <optional>
#include <string>

#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee {

// The sound server's error numbers (PA_ERR_…) as codes of the vocabulary.
std::string_view code_erreur_pulse(int code);

// Opens the default source of `serveur` (none: the server the environment names), captured by
// `programme` (empty: the running program; see serveur/plateforme/capture_enfant.hpp).
OuvrirSourceVoix ouvrir_micro_pulse(std::optional<std::string> serveur = std::nullopt,
                                    std::filesystem::path programme = {});

}  // namespace zarn::dictee

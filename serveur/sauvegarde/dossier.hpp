#pragma once
// The backup folder: which entries are backups, pruning to the newest 30, and its state.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "noyau/erreur.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::sauvegarde {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::size_t SAUVEGARDES_GARDEES = 30;
// A copy is written under its final name and this suffix, then renamed: a copy cut short never
// carries a backup's name.
inline constexpr std::string_view SUFFIXE_PARTIEL = ".partiel";

struct Sauvegardes {
  std::optional<std::string> derniere;  // "YYYY-MM-DD HH:MM" from the newest name
  std::uint64_t nombre = 0;
  std::string dossier;
};

bool est_nom_de_sauvegarde(const std::string& nom);
// Full paths of the backups, oldest first; empty when the folder does not exist.
Resultat<std::vector<std::filesystem::path>> lister_sauvegardes(const std::filesystem::path& dossier);
Resultat<void> elaguer_sauvegardes(const std::filesystem::path& dossier);
// Removes the copies a crash left unfinished (the caller holds the instance lock).
void nettoyer_copies_partielles(const std::filesystem::path& dossier);
std::optional<std::string> derniere_depuis_nom(const std::string& nom);
Resultat<Sauvegardes> etat_sauvegardes(const std::filesystem::path& dossier);
// {"derniere","nombre","dossier"}
void champs_json(EcrivainJson& e, const Sauvegardes& s);

}  // namespace zarn::sauvegarde

#pragma once
// Interface packages: a ZIP of a whole front-end build, downloaded, checked (size, digest,
// signature), unpacked under limits into the store and recorded as the next package.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "serveur/mise_a_jour/moteur.hpp"

namespace zarn::maj {

inline constexpr std::uint64_t TAILLE_MAX_ARCHIVE = 41'943'040;  // 40 MiB
inline constexpr std::uint64_t ENTREES_MAX_ARCHIVE = 2'000;
inline constexpr std::uint64_t TAILLE_MAX_DEPLIEE = 157'286'400;  // 150 MiB

// Downloads, checks and stores one announced package; nothing on success, else the French
// failure text ("pas de magasin", "déjà en cours", "empreinte fausse", "signature fausse"...).
std::optional<std::string> telecharger_paquet(MiseAJour& maj, const PaquetAnnonce& paquet);

// Unpacks the archive into paquets/<n>.part, then moves it to paquets/<n> and records n as the
// next package. The caller holds the store's lock. No entry can land outside the staging folder.
std::optional<std::string> ranger_paquet(Magasin& magasin, std::uint32_t numero, std::string_view archive,
                                         const std::optional<std::string>& notes);

// POST /mise-a-jour/paquet: installs the package of the last check's announcement; true when it
// is (or already was) the next package.
bool installer_paquet_annonce(MiseAJour& maj);
// POST /mise-a-jour/pret: the interface of the package on trial has started.
void confirmer_paquet(MiseAJour& maj);

}  // namespace zarn::maj

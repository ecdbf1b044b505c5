#pragma once
// The program installer: downloaded to the platform's folder with its digest checked on the way,
// then handed to the platform's launcher; or the download page opened in the browser.
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "serveur/mise_a_jour/moteur.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::maj {

using zarn::ecrire_json;
using zarn::to_json;

inline constexpr std::uint64_t TAILLE_MAX_INSTALLEUR = 419'430'400;  // 400 MiB

// POST /mise-a-jour/installer: starts the work (or asks the running download to launch when
// done) and gives the state right after.
Installation demander_installation(MiseAJour& maj);
// The verified installer, then its launch; the final state.
Installation installer_apk(MiseAJour& maj, const Annonce& annonce);
// A verified installer already there, or a new download checked against the digest.
tl::expected<fs::path, RaisonEchec> telecharger_installeur(MiseAJour& maj, const Annonce& annonce);
// SHA-256 of a whole file in lower-case hex, read in pieces; nothing on any error.
std::optional<std::string> empreinte_fichier(const fs::path& chemin);
// POST /mise-a-jour/ouvrir: opens the announced version's page; false without one.
bool ouvrir_page_telechargement(MiseAJour& maj);

void champs_json(EcrivainJson& e, const Installation& i);

}  // namespace zarn::maj

#pragma once
// What the program entry decides from its environment and command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/environnement.hpp"

namespace zarn::entree {

inline constexpr std::uint16_t PORT_PAR_DEFAUT = 4710;

// ZARN_DONNEES when set; else the user's data folder as Linux desktops name it:
// $XDG_DATA_HOME/zarn when that is an absolute path, else $HOME/.local/share/zarn; "donnees"
// in the working directory only when neither is known. ZARN_DONNEES set but empty, or a variable
// that decides and does not read, is refused with the sentence the entry prints: another folder
// would quietly open another set of projects.
tl::expected<std::filesystem::path, std::string> choisir_donnees(const VariableLue& zarn_donnees,
                                                                 const VariableLue& xdg_data_home,
                                                                 const VariableLue& home);

// ZARN_PORT: unset or empty gives 4710; an optional "+" then digits, at most 65535, gives that
// port (0: any free one). Anything else, a value that does not read included, is refused with
// the sentence the entry prints: a mistyped port must not quietly become another one.
tl::expected<std::uint16_t, std::string> lire_port(const VariableLue& valeur);

// The data folder and the port from the environment, or the sentence that stops the start.
struct LieuServeur {
  std::filesystem::path donnees;
  std::uint16_t port = PORT_PAR_DEFAUT;
};
tl::expected<LieuServeur, std::string> lieu_du_serveur();

// True when the last component's extension is "zarn" without regard to ASCII case.
bool est_fichier_zarn(const std::string& argument);

// "#/ouvrir-zarn?f=" and the encoded absolute path of the first project file among the
// arguments after the program path; empty when there is none.
std::string fragment_fichier_zarn(const std::vector<std::string>& arguments, const std::filesystem::path& courant);

bool sans_fenetre(const std::optional<std::string>& valeur);

}  // namespace zarn::entree

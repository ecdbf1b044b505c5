#pragma once
// What the program entry decides from its environment and command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarn::entree {

inline constexpr std::uint16_t PORT_PAR_DEFAUT = 4710;

// ZARN_DONNEES when set and not empty; else the user's data folder as Linux desktops name it:
// $XDG_DATA_HOME/zarn when that is an absolute path, else $HOME/.local/share/zarn; "donnees"
// in the working directory only when neither is known.
std::filesystem::path choisir_donnees(const std::optional<std::string>& zarn_donnees,
                                      const std::optional<std::string>& xdg_data_home,
                                      const std::optional<std::string>& home);

// An optional "+" then digits, at most 65535; anything else gives 4710.
std::uint16_t lire_port(const std::optional<std::string>& valeur);

// True when the last component's extension is "zarn" without regard to ASCII case.
bool est_fichier_zarn(const std::string& argument);

// "#/ouvrir-zarn?f=" and the encoded absolute path of the first project file among the
// arguments after the program path; empty when there is none.
std::string fragment_fichier_zarn(const std::vector<std::string>& arguments, const std::filesystem::path& courant);

bool sans_fenetre(const std::optional<std::string>& valeur);

}  // namespace zarn::entree

/*
 * Turns environment variables and command-line arguments into start decisions: the data folder,
 * the port, and the fragment that opens a project file. A value that cannot be used comes back as
 * the sentence to print. lieu_du_serveur reads the variables and hands them to the deciding
 * functions, which work on their arguments alone; it settles the folder before the port, so the
 * first refusal is the one reported.
 */
#include "app/entree.hpp"

#include <cctype>

#include "types/url.hpp"

namespace zarn::entree {

namespace {

constexpr std::string_view REMEDE_DONNEES =
    "donnez le dossier de données en UTF-8 dans ZARN_DONNEES, ou corrigez la variable";

}  // namespace

tl::expected<std::filesystem::path, std::string> choisir_donnees(const VariableLue& zarn_donnees,
                                                                 const VariableLue& xdg_data_home,
                                                                 const VariableLue& home) {
  namespace fs = std::filesystem;
  // Each variable is looked at only when the earlier ones leave the choice to it.
  if (!zarn_donnees) return tl::unexpected(message_illisible(zarn_donnees.error(), REMEDE_DONNEES));
  // The outer level fails when the variable does not read, the inner one is empty when it is
  // unset, hence the double dereference below.
  if (*zarn_donnees) {
    if ((*zarn_donnees)->empty())
      return tl::unexpected(
          std::string("ZARN_DONNEES vide : donnez-y le chemin du dossier de données, ou retirez la variable "
                      "pour le dossier par défaut"));
    return fs::path(**zarn_donnees);
  }
  if (!xdg_data_home) return tl::unexpected(message_illisible(xdg_data_home.error(), REMEDE_DONNEES));
  // A relative value, an empty one included, is skipped and HOME decides. Normalising turns
  // "/d//x" into "/d/x/zarn".
  if (*xdg_data_home && fs::path(**xdg_data_home).is_absolute())
    return (fs::path(**xdg_data_home) / "zarn").lexically_normal();
  if (!home) return tl::unexpected(message_illisible(home.error(), REMEDE_DONNEES));
  if (*home && fs::path(**home).is_absolute()) return fs::path(**home) / ".local" / "share" / "zarn";
  return fs::path("donnees");
}

tl::expected<std::uint16_t, std::string> lire_port(const VariableLue& lue) {
  const std::string remede =
      "donnez un nombre de 0 à 65535 (0 : n'importe quel port libre), ou retirez la variable "
      "pour le port " +
      std::to_string(PORT_PAR_DEFAUT);
  if (!lue) return tl::unexpected(message_illisible(lue.error(), remede));
  const auto& valeur = *lue;
  if (!valeur || valeur->empty()) return PORT_PAR_DEFAUT;
  // Dereferences valeur, so it may be called only after the unset case has returned.
  const auto refus = [&] { return tl::unexpected("ZARN_PORT invalide : « " + *valeur + " » ; " + remede); };
  std::string_view v = *valeur;
  // One sign is dropped: "+80" gives 80, "++80" fails on the second sign, and "+" alone is refused
  // as empty.
  if (v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return refus();
  std::uint32_t n = 0;
  for (char c : v) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return refus();
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested at each digit, so n never exceeds 655359 and a long string of digits cannot overflow:
    // "70000" stops at its fifth digit, while "0004710" gives 4710.
    if (n > 65535) return refus();
  }
  return static_cast<std::uint16_t>(n);
}

bool est_fichier_zarn(const std::string& argument) {
  auto dernier = argument.find_last_of('/');
  std::string nom = dernier == std::string::npos ? argument : argument.substr(dernier + 1);
  if (nom == "..") return false;
  auto point = nom.find_last_of('.');
  // A dot in first place starts a hidden name, not an extension: ".zarn" is refused, ".x.ZARN"
  // passes.
  if (point == std::string::npos || point == 0) return false;
  auto ext = nom.substr(point + 1);
  if (ext.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != "zarn"[i]) return false;
  return true;
}

std::string fragment_fichier_zarn(const std::vector<std::string>& arguments, const std::filesystem::path& courant) {
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!est_fichier_zarn(arguments[i])) continue;
    std::filesystem::path p(arguments[i]);
    // From /home/a/c, "../b.zarn" becomes /home/a/b.zarn once normalised below.
    if (p.is_relative()) p = courant / p;
    std::string texte = p.lexically_normal().string();
    return "#/ouvrir-zarn?f=" + encoder_url(texte);
  }
  return {};
}

bool sans_fenetre(const std::optional<std::string>& valeur) { return valeur && *valeur == "1"; }

tl::expected<LieuServeur, std::string> lieu_du_serveur() {
  LieuServeur lieu;
  // All three are read at once, but an unreadable one stops the start only if the choice gets as
  // far as it.
  auto donnees = choisir_donnees(lire_variable_stricte("ZARN_DONNEES"), lire_variable_stricte("XDG_DATA_HOME"),
                                 lire_variable_stricte("HOME"));
  if (!donnees) return tl::unexpected(std::move(donnees.error()));
  lieu.donnees = std::move(*donnees);
  auto port = lire_port(lire_variable_stricte("ZARN_PORT"));
  if (!port) return tl::unexpected(std::move(port.error()));
  lieu.port = *port;
  return lieu;
}

}  // namespace zarn::entree

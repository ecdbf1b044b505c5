#include "serveur/sauvegarde/dossier.hpp"

#include <algorithm>
#include <cctype>

#include "noyau/environnement.hpp"
#include "types/json.hpp"

namespace zarn::sauvegarde {

namespace fs = std::filesystem;

bool est_nom_de_sauvegarde(const std::string& nom) {
  constexpr std::string_view PREFIXE = "zarn-", SUFFIXE = ".sqlite";
  if (!utf8_valide(nom) || nom.size() < PREFIXE.size() + SUFFIXE.size()) return false;
  return nom.compare(0, PREFIXE.size(), PREFIXE) == 0 &&
         nom.compare(nom.size() - SUFFIXE.size(), SUFFIXE.size(), SUFFIXE) == 0;
}

Resultat<std::vector<fs::path>> lister_sauvegardes(const fs::path& dossier) {
  std::error_code ec;
  fs::directory_iterator it(dossier, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return std::vector<fs::path>{};
    return Echec(Erreur::interne(ec.message()));
  }
  std::vector<fs::path> chemins;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (est_nom_de_sauvegarde(it->path().filename().string())) chemins.push_back(it->path());
  }
  std::stable_sort(chemins.begin(), chemins.end(),
                   [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  return chemins;
}

Resultat<void> elaguer_sauvegardes(const fs::path& dossier) {
  auto liste = lister_sauvegardes(dossier);
  if (!liste) return Echec(liste.error());
  if (liste->size() <= SAUVEGARDES_GARDEES) return {};
  std::size_t a_retirer = liste->size() - SAUVEGARDES_GARDEES;
  for (std::size_t i = 0; i < a_retirer; ++i) {
    std::error_code ec;
    fs::remove((*liste)[i], ec);
    if (ec) return Echec(Erreur::interne(ec.message()));
  }
  return {};
}

std::optional<std::string> derniere_depuis_nom(const std::string& n) {
  // Positions counted from 1 in the byte string: 6-13 date digits, 14 any one-byte char,
  // 15-18 hour and minute digits.
  if (n.size() < 18) return std::nullopt;
  auto chiffres = [&](std::size_t de, std::size_t a) {
    for (std::size_t i = de; i <= a; ++i)
      if (!std::isdigit(static_cast<unsigned char>(n[i - 1]))) return false;
    return true;
  };
  if (!chiffres(6, 13) || static_cast<unsigned char>(n[13]) >= 0x80 || !chiffres(15, 18)) return std::nullopt;
  auto b = [&](std::size_t de, std::size_t a) { return n.substr(de - 1, a - de + 1); };
  return b(6, 9) + "-" + b(10, 11) + "-" + b(12, 13) + " " + b(15, 16) + ":" + b(17, 18);
}

Resultat<Sauvegardes> etat_sauvegardes(const fs::path& dossier) {
  auto liste = lister_sauvegardes(dossier);
  if (!liste) return Echec(liste.error());
  Sauvegardes s;
  s.nombre = liste->size();
  if (!liste->empty()) s.derniere = derniere_depuis_nom(liste->back().filename().string());
  s.dossier = dossier.string();
  if (!utf8_valide(s.dossier)) s.dossier = std::string(dossier.u8string().begin(), dossier.u8string().end());
  return s;
}

void to_json(json::JsonOrdonne& j, const Sauvegardes& s) {
  j = {{"derniere", s.derniere}, {"nombre", s.nombre}, {"dossier", s.dossier}};
}

}  // namespace zarn::sauvegarde

// A test program, never installed: Zarn headless whose update engine has an installer platform,
// so that browser tests reach what only a platform gives (interface packages, what is new after
// an upgrade, a rollback). The shipped `zarn` never has one.
//
//   ZARN_MAJ_DOSSIER  the platform's folders: <it>/telechargements and <it>/etat (maj.json and the
//                     package store), which a test may fill before the start
//   ZARN_MAJ_CLE      the public key of the fake update host's signatures, standard base64
// The automatic downloads are never allowed; the launcher runs nothing and answers that the
// installer started.
#include <iostream>

#include "app/essai/servir_essai.hpp"
#include "noyau/environnement.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/moteur.hpp"

int main(int argc, char** argv) {
  using namespace zarn;
  // The server starts the running program as its sound capture's child.
  if (const auto capture = zarn::servir_si_capture_son(argc, argv)) return *capture;
  journal::installer();
  lancement::bloquer_signaux_arret();
  const auto dossier = lire_variable("ZARN_MAJ_DOSSIER");
  const auto cle = maj::lire_cle_publique(lire_variable("ZARN_MAJ_CLE").value_or(""));
  if (!dossier || dossier->empty() || !cle) {
    std::cerr << "Error: ZARN_MAJ_DOSSIER et ZARN_MAJ_CLE (clé publique en base64) sont attendus" << std::endl;
    return 2;
  }
  const std::filesystem::path racine(*dossier);
  maj::PlateformeInstalleur plateforme{
      racine / "telechargements", racine / "etat", [] { return false; },
      [](const std::filesystem::path&) -> tl::expected<bool, std::string> { return false; }};
  lancement::OptionsDemarrage options;
  options.mise_a_jour = [&](VariableLue adresse, OuvreurPartage ouvreur) {
    return maj::demarrer_mise_a_jour({std::string(VERSION_ZARN), cle}, std::move(adresse), std::move(ouvreur),
                                     plateforme);
  };
  return servir_programme_essai(std::move(options));
}

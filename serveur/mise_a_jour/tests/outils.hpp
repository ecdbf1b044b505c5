/*
 * Builds update engines that run against temporary folders and a fake host, so the tests can play
 * a whole update without a real device or network. PlateformeEssai supplies the folders and
 * callbacks, and its callbacks write into a shared Lanceur that the test reads afterwards. Calling
 * moteur again with the same PlateformeEssai acts as a restart, since the new engine finds what
 * the last one left on disk. The JSON helpers paste their arguments in unescaped, so quotes or
 * backslashes in them would break the manifest.
 */
#pragma once
// The test platform (two temporary folders and a launcher that records what it is handed), and
// engines built against a fake update host.
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit_test/faux_hote_maj.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/zip.hpp"
#include "noyau/empreinte.hpp"
#include "serveur/mise_a_jour/moteur.hpp"

namespace zarn::maj::essai {

// The mutex covers the two lists, and the atomics can be changed while an engine's callbacks run.
// The plain permission flag has no such cover, so set it before anything can launch.
struct Lanceur {
  std::mutex verrou;
  std::vector<fs::path> lances;
  std::vector<std::string> contenus;  // the file as it was when handed over
  // Handed back by lancer: true ends the installation at the "autorisation" stage, false at
  // "lancee".
  bool permission = false;
  std::atomic<bool> permis{true};
  std::atomic<int> demandes_permis{0};
};

class PlateformeEssai {
 public:
  test::RepertoireTemporaire telechargements, etat;
  std::shared_ptr<Lanceur> lanceur = std::make_shared<Lanceur>();

  // The callbacks capture the shared launcher by value, so they keep it alive on their own and do
  // not refer back to this object.
  PlateformeInstalleur plateforme() const {
    PlateformeInstalleur p;
    p.dossier = telechargements.chemin() / "maj";
    p.dossier_etat = etat.chemin() / "etat";
    p.telechargement_permis = [l = lanceur] {
      ++l->demandes_permis;
      return l->permis.load();
    };
    p.lancer = [l = lanceur](const fs::path& chemin) -> tl::expected<bool, std::string> {
      // One lock spans both additions, so the same index in lances and contenus speaks of the same
      // launch.
      std::lock_guard v(l->verrou);
      l->lances.push_back(chemin);
      std::ifstream f(chemin, std::ios::binary);
      l->contenus.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      return l->permission;
    };
    return p;
  }
  // Must follow dossier_etat above: the tests look here for what the engine stores under its state
  // folder.
  fs::path magasin() const { return etat.chemin() / "etat" / "interface"; }
};

inline MiseAJourPartagee moteur(std::optional<std::string> adresse, std::optional<PlateformeInstalleur> plateforme,
                                const test::FauxHoteMaj* hote = nullptr, std::string version = "0.1.6",
                                std::chrono::milliseconds surveillance = std::chrono::seconds(45),
                                OuvreurPartage ouvreur = std::make_shared<OuvreurJournal>()) {
  ReglagesMiseAJour r;
  r.version = std::move(version);
  // Without a host the key keeps its default, which is how a test obtains an engine that refuses
  // signatures.
  if (hote) r.cle = hote->cle_publique();
  r.delai_surveillance = surveillance;
  return demarrer_mise_a_jour(std::move(r), std::move(adresse), std::move(ouvreur), std::move(plateforme));
}

// A manifest announcing `version`, with an optional package.
inline std::string manifeste(const std::string& version, const std::string& paquet = "null",
                             const std::string& en_plus = "") {
  // The extra text lands right after the notes value, so it has to begin with its own comma, as in
  // ,"apk":"...".
  return R"({"version":")" + version + R"(","lien":"https://zarn.example/telecharger","notes":"Du neuf")" + en_plus +
         R"(,"paquet":)" + paquet + "}";
}

// The package entry of a manifest for an archive published at <hote>/<nom>.
inline std::string paquet_json(const test::FauxHoteMaj& hote, std::uint32_t numero, const std::string& nom,
                               const std::string& archive, const std::string& apk_min = "0.1.0",
                               const std::string& notes = "Nouvelle interface") {
  // Digest and signature are computed from the archive passed in, not from what the host serves,
  // so publishing other bytes under the same name makes them disagree.
  return R"({"numero":)" + std::to_string(numero) + R"(,"apk_min":")" + apk_min + R"(","zip":")" + hote.adresse() +
         "/" + nom + R"(","sha256":")" + empreinte_hex(archive) + R"(","sig":")" + hote.signer(archive) +
         R"(","notes":")" + notes + R"("})";
}

inline std::string archive_interface(const std::string& page = "<!doctype html>paquet") {
  return test::zip_brut({{"index.html", page}, {"assets/app-0123456789abcdef.js", "console.log(1)"}});
}

}  // namespace zarn::maj::essai

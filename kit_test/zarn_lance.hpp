#pragma once
// The real program started for a test: headless on an ephemeral port over a data directory
// (secrets in memory, links logged), read from the banner it prints once it serves.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

namespace zarn::test {

// The line zarn prints once it serves: this text, then its start address.
// garde l'espace ordinaire : des scripts attendent cette ligne telle quelle.
inline const std::string BANNIERE_ZARN = "Ouvre Zarn dans le navigateur : ";

// Environment variables by name.
using VariablesZarn = std::map<std::string, std::string>;

// The headless environment over `donnees`, with `variables` added (a variable given there wins).
VariablesZarn environnement_zarn(const std::filesystem::path& donnees, VariablesZarn variables = {});

// Every proxy variable set to `adresse`: a test's fake there sees any call meant for an outside
// address (the vendors' public services included).
void par_le_mandataire(VariablesZarn& variables, const std::string& adresse);

// The start address of the banner; nothing when none came within the delay or it does not read.
std::optional<AdresseDepart> attendre_banniere(Processus& processus,
                                               std::chrono::milliseconds delai = Processus::GARDE);

// A request to the started program: the session token in x-zarn-jeton unless `session` is false,
// a JSON content type when there is a body.
ReponseTest envoyer_zarn(const AdresseDepart& adresse, std::string methode, std::string cible, std::string corps = {},
                         bool session = true);

// Starts zarn into `processus` with environnement_zarn and waits for its start address.
// Throws when it does not start, for fixtures built in a constructor. `programme`: another copy of
// zarn (an installed tree, a module left out).
AdresseDepart lancer_zarn(std::optional<Processus>& processus, const std::filesystem::path& donnees,
                          VariablesZarn variables = {}, const std::filesystem::path& programme = binaire_zarn());

// A started zarn as a fixture: its data directory (a temporary one unless given), its process and
// start address, calls on its session; stopped with `signal_arret` when it goes, unless a test
// stopped it first. Its log must show no route of the network thread reaching the database, the
// vault or the disk.
struct ZarnLance {
  explicit ZarnLance(VariablesZarn variables = {}, int signal_arret = SIGTERM);
  // `programme`: another copy of zarn, or what starts it (lancer_zarn).
  ZarnLance(std::filesystem::path donnees, VariablesZarn variables, int signal_arret = SIGTERM,
            std::filesystem::path programme = binaire_zarn());
  ~ZarnLance();
  ZarnLance(const ZarnLance&) = delete;
  ZarnLance& operator=(const ZarnLance&) = delete;

  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {}, bool session = true) const;
  // The reply's JSON; a status other than 200 fails the test.
  json::Json json_de(std::string methode, std::string cible, std::string corps = {}) const;
  // POST of bytes as the body, not JSON.
  ReponseTest envoyer_octets(std::string cible, std::string corps) const;
  // A world picture of `taille` bytes (a PNG's head, then `motif`) named `nom` in the project;
  // false (and the test failed) when it was refused.
  bool image_monde(std::int64_t manga, const std::string& nom, std::size_t taille, char motif = '\x7f') const;
  // The author's browser signing the program in to a service: the link `route` hands out, the
  // service's page (`consentir` gives the return address it sends the browser to), then the return
  // to the program without the session, which must say "Connecté".
  void connecter_service(const std::string& route,
                         const std::function<std::optional<std::string>(std::string_view)>& consentir) const;
  std::int64_t creer_manga(const std::string& titre) const;
  // The projects' titles, sorted.
  std::vector<std::string> titres() const;
  // The program stopped with `signal` (SIGKILL: a crash) and started again over the same data
  // directory, `changees` over the variables it had; its new address in `adresse`.
  void relancer(int signal, const VariablesZarn& changees = {});

  std::optional<RepertoireTemporaire> temporaire;
  std::filesystem::path donnees;
  int signal_arret;
  std::filesystem::path programme = binaire_zarn();
  VariablesZarn variables;  // as given, environnement_zarn's left out
  std::optional<Processus> processus;
  AdresseDepart adresse;

 private:
  // Stops the program with `signal` unless it ended, and checks its log.
  void arreter(int signal);
};

}  // namespace zarn::test

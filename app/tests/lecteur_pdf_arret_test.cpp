// The PDF reader's children end with the program: a stop in the middle of a long reading leaves
// no reader behind, reparented and burning its processor time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit_test/client_http.hpp"
#include "kit_test/pdf.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;

namespace {

// The readers started by the process `parent`, found by their arguments, which name it.
std::vector<pid_t> lecteurs_de(pid_t parent) {
  std::vector<pid_t> trouves;
  const std::string attendu = std::string("--lire-pdf") + '\0' + std::to_string(parent) + '\0';
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string nom = e.path().filename();
    if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "cmdline", std::ios::binary);
    const std::string ligne{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (ligne.find(attendu) == std::string::npos) continue;
    // A zombie already ended; only its parent's wait remains.
    std::ifstream statut(e.path() / "stat");
    std::string stat{std::istreambuf_iterator<char>(statut), std::istreambuf_iterator<char>()};
    const auto fin = stat.rfind(')');
    if (fin != std::string::npos && fin + 2 < stat.size() && stat[fin + 2] == 'Z') continue;
    trouves.push_back(static_cast<pid_t>(std::stol(nom)));
  }
  return trouves;
}

// Polls until `condition` holds or the delay has passed; whether it held.
template <typename Condition>
bool attendre_que(Condition condition, std::chrono::seconds delai) {
  const auto fin = std::chrono::steady_clock::now() + delai;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace

TEST(LecteurPdfArret, UnArretEnPleineLectureNeLaissePasDeLecteur) {
  RepertoireTemporaire donnees;
  std::optional<Processus> zarn;
  const auto adresse = lancer_zarn(zarn, donnees.chemin());
  const pid_t pid = zarn->pid();

  const auto session = json::lire(envoyer_zarn(adresse, "POST", "/api/import").corps);
  ASSERT_TRUE(session);
  const std::string base = "/api/import/" + std::to_string((*session)["id"].get<std::uint64_t>());
  RequeteTest envoi;
  envoi.methode = "POST";
  envoi.cible = base + "/fichier?nom=long.pdf";
  envoi.corps = pdf_interminable();
  envoi.entetes = {{"x-zarn-jeton", adresse.jeton}, {"Content-Type", "application/pdf"}};
  ASSERT_EQ(envoyer_http(adresse.port, envoi).corps, "1");
  ASSERT_EQ(envoyer_zarn(adresse, "POST", base + "/analyser").statut, 200);

  ASSERT_TRUE(attendre_que([&] { return !lecteurs_de(pid).empty(); }, std::chrono::seconds(20)))
      << "aucun lecteur PDF n'a démarré";
  const auto lecteurs = lecteurs_de(pid);

  zarn->signaler(SIGTERM);
  EXPECT_EQ(zarn->attendre_fin(), 0) << zarn->erreurs();
  EXPECT_TRUE(attendre_que([&] { return lecteurs_de(pid).empty(); }, std::chrono::seconds(20)))
      << lecteurs.size() << " lecteur(s) encore là, dont " << lecteurs.front();
}

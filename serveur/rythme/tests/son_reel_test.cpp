// The real program with real sound: a private PulseAudio daemon, clicks played into it with
// paplay, and a client of the rhythm stream.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit_test/client_http.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/son_prive.hpp"
#include "kit_test/zarn_lance.hpp"

using namespace zarn::test;
using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

namespace {

std::map<std::string, std::string> env_zarn(const std::filesystem::path& donnees, const std::string& serveur_son) {
  return environnement_zarn(donnees, {{"PULSE_SERVER", serveur_son}});
}

RequeteTest requete_flux(const AdresseDepart& a) {
  RequeteTest r;
  r.cible = "/api/rythme/flux";
  r.entetes.emplace_back("x-zarn-jeton", a.jeton);
  return r;
}

// User and system CPU time of a process and of its children (the sound capture's among them), in
// clock ticks.
long temps_cpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string ligne;
  std::getline(f, ligne);
  if (ligne.empty()) return 0;
  std::istringstream champs(ligne.substr(ligne.rfind(')') + 2));
  std::string c;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && champs >> c; ++i) {
    if (i == 14) utime = std::stol(c);
    if (i == 15) stime = std::stol(c);
  }
  long total = utime + stime;
  std::error_code ec;
  for (const auto& fil : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream enfants(fil.path() / "children");
    for (pid_t enfant; enfants >> enfant;) total += temps_cpu(enfant);
  }
  return total;
}

// Clicks at 120 BPM: 40 ms of a decaying 80 Hz tone every 500 ms, after 300 ms of silence.
std::vector<float> clics_120(double secondes) {
  const std::size_t avance = 48000 * 3 / 10;
  std::vector<float> trames(static_cast<std::size_t>((secondes + 0.3) * 48000) * 2, 0.0f);
  for (std::size_t i = avance; i < trames.size() / 2; ++i) {
    const double dans = std::fmod(static_cast<double>(i - avance) / 48000, 0.5);
    if (dans < 0.04)
      trames[2 * i] = trames[2 * i + 1] =
          static_cast<float>(0.8 * std::exp(-dans * 60) * std::sin(2 * M_PI * 80 * dans));
  }
  return trames;
}

struct Recu {
  Horloge::time_point quand;
  std::string texte;
};

}  // namespace

TEST(RythmeSonReel, ClicsA120BpmPuisSilence) {
  SonPrive son;
  RepertoireTemporaire d;
  const auto wav = son.dossier() / "clics.wav";
  ecrire_wav(wav, clics_120(6.0));

  Processus zarn(binaire_zarn(), {}, env_zarn(d.chemin(), son.serveur()));
  auto adresse = attendre_banniere(zarn);
  ASSERT_TRUE(adresse) << zarn.erreurs();

  FluxTest flux(adresse->port, requete_flux(*adresse), 20s);
  ASSERT_EQ(flux.statut(), 200);
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"etat","etat":"silence"})");

  const long cpu_avant = temps_cpu(zarn.pid());
  const auto debut = Horloge::now();
  auto lecteur = son.jouer(wav);
  std::vector<Recu> recus;
  bool silence = false;
  while (!silence) {
    auto e = flux.prochain();
    ASSERT_TRUE(e) << "flux fini ; reçus : " << recus.size() << "\n" << zarn.erreurs();
    recus.push_back({Horloge::now(), *e});
    silence = *e == R"(data: {"t":"etat","etat":"silence"})";
    ASSERT_LT(Horloge::now() - debut, 30s);
  }
  const auto fin = Horloge::now();
  const long cpu_apres = temps_cpu(zarn.pid());
  EXPECT_EQ(lecteur->attendre_fin(), 0) << lecteur->erreurs();

  std::vector<Horloge::time_point> bats;
  std::size_t ecoute = SIZE_MAX, dernier_bat = 0;
  for (std::size_t i = 0; i < recus.size(); ++i) {
    if (recus[i].texte == R"(data: {"t":"etat","etat":"ecoute"})" && ecoute == SIZE_MAX) ecoute = i;
    if (recus[i].texte.starts_with(R"(data: {"t":"bat","f":)")) {
      bats.push_back(recus[i].quand);
      dernier_bat = i;
    }
  }
  ASSERT_NE(ecoute, SIZE_MAX);
  ASSERT_GE(bats.size(), 6u) << "battements reçus : " << bats.size();
  EXPECT_LT(ecoute, dernier_bat);
  // Beats about 500 ms apart: the median spacing, robust to a scheduling hiccup on a busy machine.
  std::vector<long> ecarts;
  for (std::size_t i = 1; i < bats.size(); ++i)
    ecarts.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(bats[i] - bats[i - 1]).count());
  std::sort(ecarts.begin(), ecarts.end());
  const long mediane = ecarts[ecarts.size() / 2];
  EXPECT_GE(mediane, 440);
  EXPECT_LE(mediane, 560);
  // "silence" needs the clicks out of the 1.2 s window and 1.5 s of quiet after that.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(fin - bats.back()).count(), 2000);

  // Figures for the notes (printed, never asserted): the process's CPU while the clicks play and
  // the stream is open, and how late the first beat came after the first click that may beat.
  const double secondes = std::chrono::duration<double>(fin - debut).count();
  const double cpu = 100.0 * static_cast<double>(cpu_apres - cpu_avant) / sysconf(_SC_CLK_TCK) / secondes;
  std::cout << "[mesure] CPU de zarn pendant la lecture : " << cpu << " % d'un cœur sur " << secondes << " s\n";
  std::cout << "[mesure] battements : " << bats.size() << ", écart médian " << mediane << " ms\n";
}

// No sound server: six set-ups about 0.8 s apart, then "indisponible" to the open stream.
TEST(RythmeSonReel, SansServeurDeSonIndisponible) {
  RepertoireTemporaire d;
  Processus zarn(binaire_zarn(), {}, env_zarn(d.chemin(), "unix:" + (d.chemin() / "aucun" / "native").string()));
  auto adresse = attendre_banniere(zarn);
  ASSERT_TRUE(adresse) << zarn.erreurs();
  FluxTest flux(adresse->port, requete_flux(*adresse), 20s);
  const auto debut = Horloge::now();
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"etat","etat":"silence"})");
  EXPECT_EQ(flux.prochain(), R"(data: {"t":"etat","etat":"indisponible"})");
  const auto duree = Horloge::now() - debut;
  EXPECT_GE(duree, 5 * 800ms) << "cinq pauses entre les six essais";

  // A new stream hears "indisponible" first and starts a new engine.
  FluxTest autre(adresse->port, requete_flux(*adresse), 20s);
  EXPECT_EQ(autre.prochain(), R"(data: {"t":"etat","etat":"indisponible"})");
  EXPECT_EQ(autre.prochain(), R"(data: {"t":"etat","etat":"indisponible"})");
}

#include <gtest/gtest.h>

#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/son_prive.hpp"
#include "serveur/dictee/micro_pulse.hpp"
#include "serveur/dictee/moteur_linux.hpp"
#include "serveur/dictee/sphinx.hpp"
#include "serveur/dictee/tests/enregistrement.hpp"
#include "serveur/dictee/tests/reconnaisseur_scripte.hpp"

using namespace zarn;
using namespace zarn::dictee;

namespace {

// A guard against an event that never comes, generous for a loaded machine (loading the model, the
// capture's child and the recognition all slow down with it): a test whose event comes pays
// nothing for it, and a stuck engine never gives it.
constexpr auto GARDE = zarn::test::Processus::GARDE;

// The sound server the microphone connects to, changed by the test between daemons.
class ServeurCourant {
 public:
  void changer(std::string s) {
    std::lock_guard l(m_);
    serveur_ = std::move(s);
  }
  std::string lire() {
    std::lock_guard l(m_);
    return serveur_;
  }

 private:
  std::mutex m_;
  std::string serveur_;
};

std::filesystem::path wav_parole(const std::filesystem::path& dossier) {
  std::vector<float> trames;
  for (auto s : essai::lire_enregistrement()) {
    trames.push_back(static_cast<float>(s) / 32768.0f);
    trames.push_back(static_cast<float>(s) / 32768.0f);
  }
  const auto chemin = dossier / "parole.wav";
  zarn::test::ecrire_wav(chemin, trames, TAUX_VOIX);
  return chemin;
}

// Plays the recording into the daemon's output, which its default source (the monitor) captures.
void dire(const zarn::test::SonPrive& son, const std::filesystem::path& wav) {
  auto lecteur = son.jouer(wav);
  ASSERT_EQ(lecteur->attendre_fin(GARDE), 0);
}

}  // namespace

// The microphone through a private sound server: the recording is heard and written; the daemon
// stopped in the middle of a session gives the error event; with no server the next session
// fails at once; a new daemon and the engine listens again.
TEST(DicteeLinux, MicroDUnServeurDeSonPrive) {
  zarn::test::RepertoireTemporaire dossier;
  const auto wav = wav_parole(dossier.chemin());
  auto serveur = std::make_shared<ServeurCourant>();
  auto son = std::make_unique<zarn::test::SonPrive>();
  serveur->changer(son->serveur());
  auto moteur = MoteurLinux::lancer(
      std::make_shared<ReconnaisseursSphinx>(std::string(DOSSIER_MODELES_SPHINX), std::filesystem::path()),
      [serveur] { return ouvrir_micro_pulse(serveur->lire(), zarn::test::binaire_zarn())(); });
  essai::Collecte c;

  moteur->commencer(1, "en", c.rappel());
  ASSERT_EQ(c.attendre(1, GARDE), std::vector<std::string>{"1 pret"});
  dire(*son, wav);
  auto final = c.attendre_ligne("1 final", GARDE);
  ASSERT_TRUE(final) << ::testing::PrintToString(c.lignes());
  EXPECT_EQ(*final, "1 final «" + std::string(essai::TEXTE_ENREGISTRE) + "» ms");

  son.reset();  // the sound server goes away mid-session
  EXPECT_TRUE(c.attendre_ligne("1 erreur micro_absent", GARDE)) << ::testing::PrintToString(c.lignes());

  moteur->commencer(2, "en", c.rappel());
  EXPECT_TRUE(c.attendre_ligne("2 erreur micro_absent", GARDE)) << ::testing::PrintToString(c.lignes());

  son = std::make_unique<zarn::test::SonPrive>();
  serveur->changer(son->serveur());
  moteur->commencer(3, "en", c.rappel());
  ASSERT_TRUE(c.attendre_ligne("3 pret", GARDE)) << ::testing::PrintToString(c.lignes());
  dire(*son, wav);
  final = c.attendre_ligne("3 final", GARDE);
  ASSERT_TRUE(final) << ::testing::PrintToString(c.lignes());
  EXPECT_EQ(*final, "3 final «" + std::string(essai::TEXTE_ENREGISTRE) + "» ms");
  moteur->arreter(3);
  EXPECT_TRUE(c.attendre_ligne("3 fin ms", GARDE)) << ::testing::PrintToString(c.lignes());
}

// The cloud account over an ordinary link, against the real program: a 38 MiB world picture sent
// or received through a link of 2 MB/s (over half a minute for one request) arrives whole; a
// service that goes silent ends the run offline at the inactivity limit; and a long transfer still
// going when the program closes is stopped at the shutdown's deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/png.hpp"
#include "kit_test/relais_lent.hpp"
#include "noyau/synchro/client_nuage.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

using Horloge = std::chrono::steady_clock;

// A world picture of that many bytes, as PNG.
std::string image_png(std::size_t octets) {
  std::string image = entete_png(4000, 3000);
  image.resize(octets, '\x7f');
  return image;
}

std::string chemin_images(std::int64_t manga) { return "/api/mangas/" + std::to_string(manga) + "/univers/images"; }

// Which device reaches the service through the slow link: the one that sends the picture, or
// the one that receives it.
enum class LienLent { Envoi, Reception };

struct GrandeImage : ::testing::TestWithParam<LienLent> {};

TEST_P(GrandeImage, PasseEntiereParUnLienDeDeuxMoParSeconde) {
  FauxNuage nuage;
  RelaisLent lien(nuage.port(), DEUX_MO_PAR_SECONDE);
  const bool envoi_lent = GetParam() == LienLent::Envoi;
  ZarnCompte a(envoi_lent ? lien.adresse() : nuage.adresse());
  ZarnCompte b(envoi_lent ? nuage.adresse() : lien.adresse());
  a.connecter(nuage);
  const auto manga = a.creer_manga("Kaze");
  const std::string image = image_png(std::size_t{38} << 20);
  const auto envoi = a.envoyer_octets(chemin_images(manga) + "?largeur=4000&hauteur=3000&nom=Continent", image);
  ASSERT_EQ(envoi.statut, 200) << envoi.corps.substr(0, 300);
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);

  b.rejoindre(nuage, a);
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  const auto recu = b.premier_manga();
  const auto images = b.json_de("GET", "/api/mangas/" + std::to_string(recu) + "/univers")["images"];
  ASSERT_EQ(images.size(), 1u);
  const auto octets = b.envoyer("GET", chemin_images(recu) + "/" + std::to_string(images[0]["id"].get<std::int64_t>()));
  EXPECT_EQ(octets.statut, 200);
  EXPECT_TRUE(octets.corps == image) << octets.corps.size();
  // The picture went through the slow link (twice over in base64, sealed).
  EXPECT_GT(lien.octets_relayes(), image.size());

  // Both go on syncing. The link runs at full speed from here: the sender's next fetch brings its
  // own packet back once more (the store hands out everything after its position), which would
  // only double the test's length.
  lien.debit(0);
  b.creer_manga("Uta");
  EXPECT_EQ(b.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
  EXPECT_EQ(a.titres(), (std::vector<std::string>{"Kaze", "Uta"}));
}

INSTANTIATE_TEST_SUITE_P(CompteBoutEnBout, GrandeImage, ::testing::Values(LienLent::Envoi, LienLent::Reception),
                         [](const auto& info) {
                           return std::string(info.param == LienLent::Envoi ? "EnvoiLent" : "ReceptionLente");
                         });

// A service that takes the request and never answers: the run ends offline once nothing has moved
// for the inactivity limit, which its log names (the whole-request bound, half an hour away, would
// read as a link too slow).
TEST(CompteBoutEnBout, UnServiceMuetEstHorsLigneAuBoutDeLInactivite) {
  FauxNuage nuage;
  ZarnCompte a(nuage);
  a.connecter(nuage);
  a.creer_manga("Kaze");
  ASSERT_EQ(a.synchroniser()["erreur"], nullptr);
  a.creer_manga("Uta");
  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .delai = std::chrono::hours(1)});
  const auto debut = Horloge::now();
  EXPECT_EQ(a.synchroniser()["erreur"], "hors_ligne");
  EXPECT_GE(Horloge::now() - debut, synchro::DELAIS_NUAGE.inactivite);
  const auto arret = a.processus->attendre_ligne("réception arrêtée");
  ASSERT_TRUE(arret);
  const auto secondes = std::chrono::duration_cast<std::chrono::seconds>(synchro::DELAIS_NUAGE.inactivite).count();
  EXPECT_NE(arret->find("aucun octet échangé pendant " + std::to_string(secondes) + " s"), std::string::npos) << *arret;
  // Speaking again, the service takes what waited.
  nuage.effacer_pannes();
  EXPECT_EQ(a.synchroniser()["erreur"], nullptr);
}

// Closing while a sync sends a picture up a slow link: the send, still moving (so neither its
// inactivity limit nor its whole-request bound ends it), stops at the shutdown's deadline, the
// program ends, and the picture never reaches the service.
TEST(CompteBoutEnBout, FermetureDansLeDelaiPendantUnLongEnvoi) {
  FauxNuage nuage;
  // About forty seconds of upload for the picture's packet: whatever the machine's speed, the send
  // is still going at the deadline.
  RelaisLent lien(nuage.port(), 100'000);
  // Before the program: however the test ends, the program is closed before the sync is awaited.
  std::future<ReponseTest> synchro;
  ZarnCompte a(lien.adresse());
  a.connecter(nuage);
  const auto manga = a.creer_manga("Kaze");
  ASSERT_EQ(a.synchroniser()["erreur"], nullptr);
  const auto paquets = nuage.paquets().size();
  const auto envoi = a.envoyer_octets(chemin_images(manga) + "?largeur=4000&hauteur=3000&nom=Continent",
                                      image_png(std::size_t{2} << 20));
  ASSERT_EQ(envoi.statut, 200);
  // A sync asked from the settings carries it; the program is told to close once its packet is
  // under way, however long the program took to make it.
  const auto avant = lien.octets_relayes();
  synchro = std::async(std::launch::async,
                       [adresse = a.adresse] { return envoyer_zarn(adresse, "POST", "/api/compte/synchroniser"); });
  ASSERT_TRUE(lien.attendre_octets(avant + (std::size_t{256} << 10), std::chrono::minutes(5))) << "l'envoi ne part pas";
  a.processus->signaler(SIGTERM);
  // A bound only so that a program that never ends fails the test: what stopped the send is read
  // from its log.
  const auto fin = a.processus->attendre_fin(std::chrono::minutes(2));
  ASSERT_TRUE(fin) << "zarn attend encore la fin de l'envoi";
  EXPECT_EQ(*fin, 0);
  EXPECT_EQ(nuage.paquets().size(), paquets);
  const auto arret = a.processus->attendre_ligne("envoi arrêté");
  ASSERT_TRUE(arret);
  EXPECT_NE(arret->find("appel abandonné"), std::string::npos) << *arret;
}

}  // namespace

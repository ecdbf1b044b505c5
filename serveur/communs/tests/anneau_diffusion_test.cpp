/*
 * Checks a broadcast ring in which a subscriber reads, at its own pace, the integers sent after it
 * subscribed. Sending returns false when nobody is subscribed or once the ring is closed. A 0ms
 * wait turns reading into a poll, so sender and readers can share one thread until the last test,
 * which sends from a second one.
 */
#include "serveur/communs/anneau_diffusion.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zarn;
using namespace std::chrono_literals;

namespace {

// Drains what is pending: the first nullopt ends the loop. The subscriber moves forward, so a
// second call returns only newer events.
std::vector<int> tout_lire(AnneauDiffusion<int>::Abonne& a) {
  std::vector<int> lus;
  while (auto v = a.recevoir(0ms)) lus.push_back(*v);
  return lus;
}

}  // namespace

TEST(AnneauDiffusion, ChaqueAbonneRecoitCeQuiSuitSonAbonnement) {
  AnneauDiffusion<int> anneau(8);
  EXPECT_FALSE(anneau.envoyer(0)) << "personne n'écoute : perdu";
  auto a = anneau.abonner();
  EXPECT_TRUE(anneau.envoyer(1));
  auto b = anneau.abonner();
  anneau.envoyer(2);
  anneau.envoyer(3);
  EXPECT_EQ(tout_lire(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(tout_lire(b), (std::vector<int>{2, 3}));
  EXPECT_EQ(anneau.abonnes(), 2u);
  {
    auto c = anneau.abonner();
    EXPECT_EQ(anneau.abonnes(), 3u);
  }
  EXPECT_EQ(anneau.abonnes(), 2u);
}

// A slow reader skips to the oldest event held and goes on; a fast one loses nothing.
TEST(AnneauDiffusion, LeRetardataireSauteAuPlusAncien) {
  AnneauDiffusion<int> anneau(4);
  auto lent = anneau.abonner();
  auto vif = anneau.abonner();
  std::vector<int> vus;
  for (int i = 0; i < 10; ++i) {
    anneau.envoyer(i);
    vus.push_back(*vif.recevoir(0ms));
  }
  EXPECT_EQ(vus, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Ten events went through four slots, so 6 to 9 remain and 0 to 5 are lost to this reader.
  EXPECT_EQ(tout_lire(lent), (std::vector<int>{6, 7, 8, 9}));
  anneau.envoyer(10);
  EXPECT_EQ(tout_lire(lent), (std::vector<int>{10}));
}

TEST(AnneauDiffusion, LaFermetureLaisseLireLaFin) {
  AnneauDiffusion<int> anneau(4);
  auto a = anneau.abonner();
  anneau.envoyer(1);
  anneau.fermer();
  EXPECT_FALSE(anneau.envoyer(2));
  // Still false because event 1 is unread: a subscriber counts as closed only after reading what
  // was left.
  EXPECT_FALSE(a.ferme());
  EXPECT_EQ(a.recevoir(0ms), 1);
  EXPECT_TRUE(a.ferme());
  EXPECT_EQ(a.recevoir(10s), std::nullopt) << "fermé : ne fait pas attendre";
}

// A waiting reader wakes for an event sent from another thread, in order, without loss.
TEST(AnneauDiffusion, LecteurEnAttenteSurUnAutreFil) {
  // With 64 slots for 50 events the reader cannot be overtaken, however the threads interleave.
  AnneauDiffusion<int> anneau(64);
  auto a = anneau.abonner();
  std::thread emetteur([&] {
    for (int i = 0; i < 50; ++i) anneau.envoyer(i);
  });
  std::vector<int> lus;
  while (lus.size() < 50) {
    auto v = a.recevoir(10s);
    ASSERT_TRUE(v);
    lus.push_back(*v);
  }
  emetteur.join();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lus[static_cast<std::size_t>(i)], i);
}

#include "serveur/rythme/hub.hpp"

#include <gtest/gtest.h>

#include "serveur/rythme/tests/moteur_scripte.hpp"

using namespace zarn::rythme;
using namespace std::chrono_literals;
using zarn::rythme::test::MoteurScripte;

namespace {

std::vector<std::string> lire(HubRythme::Abonnement& a) {
  std::vector<std::string> v;
  while (auto e = a.recepteur.recevoir(0ms)) v.push_back(json_evenement_rythme(*e));
  return v;
}

// Sound with a steady f0, then one peak: "ecoute" at 300 ms and a strong beat at 725 ms.
void jouer_un_battement(MoteurScripte& m) {
  for (std::uint64_t t = 0; t <= 700; t += 25) ASSERT_TRUE(m.envoyer(MesureRythme{1, 1, t}));
  ASSERT_TRUE(m.envoyer(MesureRythme{4, 1, 725}));
}

}  // namespace

TEST(HubRythme, PremierAbonneDemarreLeMoteurEtRecoitLesEvenements) {
  auto moteur = std::make_shared<MoteurScripte>();
  auto hub = HubRythme::creer(moteur);
  auto a = hub->abonner(0);
  EXPECT_EQ(a.premier_etat, "silence");
  auto b = hub->abonner(1);
  EXPECT_EQ(moteur->demandes, std::vector<bool>{false}) << "un seul moteur pour les deux";
  jouer_un_battement(*moteur);
  const std::vector<std::string> attendus{R"({"t":"etat","etat":"ecoute"})", R"({"t":"bat","f":1.0,"gros":true})"};
  EXPECT_EQ(lire(a), attendus);
  EXPECT_EQ(lire(b), attendus);
  EXPECT_EQ(hub->dernier_etat(), "ecoute");
}

// The last listener leaves: the next signal stops the engine; a later subscriber gets the old
// last state first and a new engine whose detector starts again from "silence".
TEST(HubRythme, LeDernierQuiPartArreteLeMoteur) {
  auto moteur = std::make_shared<MoteurScripte>();
  auto hub = HubRythme::creer(moteur);
  {
    auto a = hub->abonner(0);
    jouer_un_battement(*moteur);
  }
  auto ancien = moteur->dernier;
  EXPECT_FALSE(moteur->envoyer(MesureRythme{1, 1, 750}));
  EXPECT_FALSE(hub->demarre());
  EXPECT_FALSE(ancien(EncoreRythme{})) << "l'ancien moteur reste arrêté";

  auto b = hub->abonner(0);
  EXPECT_EQ(b.premier_etat, "ecoute");
  EXPECT_EQ(moteur->demarrages(), 2u);
  // The detector was reset: the hold towards "ecoute" begins again, with no event yet.
  EXPECT_TRUE(moteur->envoyer(MesureRythme{1, 1, 0}));
  EXPECT_TRUE(moteur->envoyer(MesureRythme{1, 1, 250}));
  EXPECT_TRUE(lire(b).empty());
  EXPECT_TRUE(moteur->envoyer(MesureRythme{1, 1, 300}));
  EXPECT_EQ(lire(b), std::vector<std::string>{R"({"t":"etat","etat":"ecoute"})"});
}

TEST(HubRythme, EncoreSansAuditeurArrete) {
  auto moteur = std::make_shared<MoteurScripte>();
  auto hub = HubRythme::creer(moteur);
  {
    auto a = hub->abonner(0);
    EXPECT_TRUE(moteur->envoyer(EncoreRythme{}));
  }
  EXPECT_FALSE(moteur->envoyer(EncoreRythme{}));
  EXPECT_FALSE(hub->demarre());
}

// An engine that gives up: every listener hears "indisponible", new ones hear it first, and the
// next subscription tries a new engine.
TEST(HubRythme, MoteurQuiAbandonne) {
  auto moteur = std::make_shared<MoteurScripte>();
  auto hub = HubRythme::creer(moteur);
  auto a = hub->abonner(0);
  EXPECT_FALSE(moteur->envoyer(FinRythme{ETAT_INDISPONIBLE}));
  EXPECT_EQ(lire(a), std::vector<std::string>{R"({"t":"etat","etat":"indisponible"})"});
  EXPECT_FALSE(hub->demarre());
  auto b = hub->abonner(0);
  EXPECT_EQ(b.premier_etat, "indisponible");
  EXPECT_EQ(moteur->demarrages(), 2u);
}

// A capture thread that could not be created must not leave the hub "started" for ever.
TEST(HubRythme, FilDeCaptureNonCree) {
  auto moteur = std::make_shared<MoteurScripte>();
  moteur->demarrage_possible = false;
  auto hub = HubRythme::creer(moteur);
  auto a = hub->abonner(0);
  EXPECT_EQ(a.premier_etat, "silence");
  EXPECT_EQ(lire(a), std::vector<std::string>{R"({"t":"etat","etat":"indisponible"})"});
  EXPECT_FALSE(hub->demarre());
  moteur->demarrage_possible = true;
  auto b = hub->abonner(0);
  EXPECT_EQ(moteur->demarrages(), 2u);
  EXPECT_TRUE(hub->demarre());
}

// `demander` = 1 restarts a running engine only when it waits for, or was refused, consent.
TEST(HubRythme, Relance) {
  struct Cas {
    std::string_view etat;
    std::uint8_t demander;
    std::size_t demarrages;
  };
  const Cas cas[] = {
      {ETAT_ECOUTE, 1, 1}, {ETAT_SILENCE, 1, 1}, {ETAT_PERMISSION, 1, 2},
      {ETAT_REFUSE, 1, 2}, {ETAT_REFUSE, 0, 1},  {ETAT_REFUSE, 2, 1},
  };
  for (const auto& c : cas) {
    auto moteur = std::make_shared<MoteurScripte>();
    auto hub = HubRythme::creer(moteur);
    auto a = hub->abonner(0);
    hub->publier(EvenementRythme::de_etat(c.etat));
    auto b = hub->abonner(c.demander);
    EXPECT_EQ(moteur->demarrages(), c.demarrages) << c.etat << " " << int(c.demander);
    if (c.demarrages == 2) {
      EXPECT_TRUE(moteur->demandes.back());
    }
  }
}

TEST(HubRythme, SansMoteurEtHubDisparu) {
  auto sans = HubRythme::creer(nullptr);
  auto a = sans->abonner(1);
  EXPECT_EQ(a.premier_etat, "silence");
  EXPECT_FALSE(sans->demarre());

  auto moteur = std::make_shared<MoteurScripte>();
  {
    auto hub = HubRythme::creer(moteur);
    auto b = hub->abonner(0);
  }
  EXPECT_FALSE(moteur->envoyer(EncoreRythme{})) << "le hub n'existe plus : arrêt";
}

// Events sent while nobody listens are lost; only the last state survives.
TEST(HubRythme, PerdusSansAuditeur) {
  auto hub = HubRythme::creer(nullptr);
  hub->publier(EvenementRythme::bat(0.5f, false));
  hub->publier(EvenementRythme::de_etat(ETAT_ECOUTE));
  auto a = hub->abonner(0);
  EXPECT_EQ(a.premier_etat, "ecoute");
  EXPECT_TRUE(lire(a).empty());
}

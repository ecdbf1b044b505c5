// The fake cloud as the browser tests use it (its own process, steered over HTTP under /_faux/), and
// its faults that come after the request was done.
#include <gtest/gtest.h>

#include <csignal>
#include <future>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/processus.hpp"
#include "noyau/http_client.hpp"
#include "noyau/synchro/client_nuage.hpp"

namespace zarn::test {
namespace {

TEST(FauxNuageProcessus, PilotageParHttp) {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  Processus p(std::filesystem::path(dir ? dir : "build") / "kit_test" / "zarn_faux_nuage", {}, {});
  const auto ligne = p.attendre_ligne("faux nuage : ");
  ASSERT_TRUE(ligne) << p.erreurs();
  const std::string adresse = ligne->substr(ligne->find("http://"));

  http_client::ClientHttp http;
  auto controle = [&](const std::string& chemin, const std::string& corps) {
    auto r = http.envoyer({"POST", adresse + chemin, {{"content-type", "application/json"}}, corps, nullptr});
    EXPECT_TRUE(r && r->statut == 200) << chemin;
  };
  controle("/_faux/panne", R"({"methode":"GET","chemin":"/compte","statut":503,"corps":"{\"erreur\":\"entretien\"}"})");
  auto client = synchro::nouveau_client_nuage(adresse, synchro::Jetons{"acces-1", "renouvellement-1"});
  EXPECT_EQ(synchro::lire_compte(client), Echec(Erreur::synchro("serveur 503 : entretien", CauseSynchro::Service)));
  // First call only: the next one answers.
  EXPECT_TRUE(synchro::lire_compte(client));
  controle("/_faux/expirer", "{}");
  EXPECT_TRUE(synchro::lire_compte(client));
  EXPECT_EQ(client.jetons->acces, "acces-2");
  auto etat = http.envoyer({"GET", adresse + "/_faux/etat", {}, {}, nullptr});
  ASSERT_TRUE(etat);
  EXPECT_EQ(etat->corps, R"({"acces":"acces-2","paquets":0,"renouvellement":"renouvellement-2"})");
  auto refus = http.envoyer({"POST", adresse + "/_faux/panne", {}, R"({"statut":"x"})", nullptr});
  ASSERT_TRUE(refus);
  EXPECT_EQ(refus->statut, 400);
  // A packet left by another device: the account holds data.
  controle("/_faux/deposer", R"({"appareil":"tel","donnees":"AAAAAAAA"})");
  auto compte = synchro::lire_compte(client);
  ASSERT_TRUE(compte);
  EXPECT_EQ(compte->octets, 6u);
  // A delete the store does and whose reply is lost.
  controle("/_faux/panne", R"({"methode":"DELETE","chemin":"/synchro/paquets","apres":true,"fermer":true})");
  EXPECT_FALSE(synchro::requete_autorisee(client, "DELETE", "/synchro/paquets"));
  EXPECT_EQ(synchro::lire_compte(client).value().octets, 0u);

  p.signaler(SIGTERM);
  EXPECT_EQ(p.attendre_fin(), 0);
}

// A fault after the request: the store did it (its packets are gone) and its reply is lost, or held
// until the test lets it go.
TEST(FauxNuage, PanneApresLaRequete) {
  for (const bool retenir : {false, true}) {
    SCOPED_TRACE(retenir ? "retenue" : "perdue");
    FauxNuage nuage;
    nuage.deposer("tel", "AAAAAAAA");
    nuage.injecter(
        {.methode = "DELETE", .chemin = "/synchro/paquets", .fermer = !retenir, .apres = true, .retenir = retenir});
    auto client =
        synchro::nouveau_client_nuage(nuage.adresse(), synchro::Jetons{nuage.acces(), nuage.renouvellement()});
    auto suppression = std::async(std::launch::async,
                                  [&] { return synchro::requete_autorisee(client, "DELETE", "/synchro/paquets"); });
    if (retenir) {
      ASSERT_TRUE(nuage.attendre_reponse_retenue());
      EXPECT_TRUE(nuage.paquets().empty());
      nuage.liberer_reponses();
      const auto reponse = suppression.get();
      ASSERT_TRUE(reponse);
      EXPECT_EQ(reponse->statut, 500);
    } else {
      EXPECT_EQ(suppression.get().error().cause, CauseSynchro::HorsLigne);
      EXPECT_TRUE(nuage.paquets().empty());
    }
  }
}

}  // namespace
}  // namespace zarn::test

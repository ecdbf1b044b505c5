// The fake cloud as the browser tests use it: its own process, steered over HTTP under /_faux/.
#include <gtest/gtest.h>

#include <csignal>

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

  p.signaler(SIGTERM);
  EXPECT_EQ(p.attendre_fin(), 0);
}

}  // namespace
}  // namespace zarn::test

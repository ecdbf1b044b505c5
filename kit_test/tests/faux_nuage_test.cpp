// The fake cloud as the browser tests use it (its own process, steered over HTTP under /_faux/), the
// packets it takes, and its faults that come after the request was done.
#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <string>
#include <vector>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/processus.hpp"
#include "noyau/http_client.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "types/json.hpp"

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

// A packet's post as devices write it is read in one pass, anything else by the JSON reader, with
// the same verdict: the texts "appareil" and "donnees" (canonical base64) are needed, other
// members are left out, a key given twice or a body that is not one object is refused.
TEST(FauxNuage, PaquetsPostes) {
  struct Cas {
    const char* nom;
    std::string corps;
    long statut;
    std::string appareil;
  };
  const std::vector<Cas> cas{
      {"comme les appareils l'écrivent", R"({"appareil":"a1","donnees":"AAAAAAE="})", 200, "a1"},
      {"blancs, ordre, échappement, autre membre", " {\n\"donnees\" : \"AAAA\", \"appareil\":\"a\\u0031\", \"n\": 1 } ",
       200, "a1"},
      {"clé en double", R"({"appareil":"a1","appareil":"a2","donnees":"AAAA"})", 400, ""},
      {"base64 non canonique", R"({"appareil":"a1","donnees":"AAB="})", 400, ""},
      {"remplissage au milieu", R"({"appareil":"a1","donnees":"AA==AAAA"})", 400, ""},
      {"hors de l'alphabet", R"({"appareil":"a1","donnees":"AA-AAAAA"})", 400, ""},
      {"sans appareil", R"({"donnees":"AAAA"})", 400, ""},
      {"appareil qui n'est pas un texte", R"({"appareil":1,"donnees":"AAAA"})", 400, ""},
      {"texte après l'objet", R"({"appareil":"a1","donnees":"AAAA"}x)", 400, ""},
      {"pas un objet", R"(["a1","AAAA"])", 400, ""},
  };
  for (const auto& c : cas) {
    FauxNuage nuage;
    const auto r = http_client::ClientHttp().envoyer({"POST",
                                                      nuage.adresse() + "/synchro/paquets",
                                                      {{"authorization", "Bearer " + nuage.acces()}},
                                                      c.corps,
                                                      nullptr});
    ASSERT_TRUE(r) << c.nom;
    EXPECT_EQ(r->statut, c.statut) << c.nom << " " << r->corps;
    const auto paquets = nuage.paquets();
    ASSERT_EQ(paquets.size(), c.statut == 200 ? 1u : 0u) << c.nom;
    if (c.statut != 200) continue;
    EXPECT_EQ(paquets[0].appareil, c.appareil) << c.nom;
    EXPECT_EQ(paquets[0].donnees, json::lire(c.corps)->at("donnees")) << c.nom;
  }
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

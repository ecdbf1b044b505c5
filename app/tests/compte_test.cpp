// The cloud account against the real program and the stand-in cloud: the browser sign-in through
// the simulated return, the status before and after, two devices syncing, the key routes, erasing
// the online data, sign-out, the agent through the relay with no provider key, and closing
// offline within the shutdown's deadline.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>

#include "app/tests/zarn_nuage.hpp"
#include "kit_test/client_http.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/processus.hpp"
#include "kit_test/repertoire.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

struct ZarnCompte {
  RepertoireTemporaire donnees;
  std::optional<Processus> processus;
  AdresseDepart adresse;

  // The loop never runs within a test: every run here is the route's.
  explicit ZarnCompte(const FauxNuage& nuage)
      : adresse(lancer_zarn(processus, donnees.chemin(),
                            {{"ZARN_NUAGE_ADRESSE", nuage.adresse()}, {"ZARN_COMPTE_BOUCLE_S", "3600,3600"}})) {}
  ~ZarnCompte() {
    if (processus) {
      processus->signaler(SIGTERM);
      processus->attendre_fin();
    }
  }

  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {}, bool session = true) const {
    return envoyer_zarn(adresse, std::move(methode), std::move(cible), std::move(corps), session);
  }
  Json json_de(std::string methode, std::string cible, std::string corps = {}) const {
    auto r = envoyer(std::move(methode), cible, std::move(corps));
    EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
    return json::lire(r.corps).value_or(Json());
  }
  // The author's browser: the sign-in page of the service, then the return without the session.
  void connecter(FauxNuage& nuage) const { connecter_nuage(*this, nuage); }
  std::int64_t creer_manga(const std::string& titre) const {
    return json_de("POST", "/api/mangas", json::ecrire(Json(titre)))["id"].get<std::int64_t>();
  }
  std::vector<std::string> titres() const {
    std::vector<std::string> t;
    for (const auto& m : json_de("GET", "/api/mangas")) t.push_back(m["titre"]);
    return t;
  }
};

TEST(CompteBoutEnBout, ConnexionSynchroCleEffacementDeconnexion) {
  FauxNuage nuage;
  ZarnCompte a(nuage), b(nuage);
  auto s = a.json_de("GET", "/api/compte");
  EXPECT_EQ(s["adresse"], nuage.adresse());
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["agent_en_ligne"], false);
  EXPECT_EQ(a.envoyer("GET", "/api/compte/cle").statut, 404);
  // The return needs no session, the other routes do.
  EXPECT_EQ(a.envoyer("GET", "/api/compte", {}, false).statut, 401);

  a.connecter(nuage);
  s = a.json_de("GET", "/api/compte");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(s["email"], "auteur@exemple.fr");
  EXPECT_EQ(s["credits"], 100);
  EXPECT_EQ(s["agent_en_ligne"], true);

  a.creer_manga("Kaze");
  s = a.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["cle_presente"], true);
  auto cle = a.envoyer("GET", "/api/compte/cle");
  ASSERT_EQ(cle.statut, 200);
  EXPECT_EQ(*cle.entete("cache-control"), "no-store");
  const std::string phrase = json::lire(cle.corps).value()["phrase"];

  // The second device: the QR text is refused, the words are taken.
  b.connecter(nuage);
  s = b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", "zarn-cle:1:nohdlSrTYsrrTv40qOkb0g"}}));
  EXPECT_EQ(s["erreur"], "phrase_invalide");
  s = b.json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", phrase}}));
  EXPECT_EQ(s["erreur"], nullptr);
  s = b.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(b.titres(), std::vector<std::string>{"Kaze"});
  b.creer_manga("Uta");
  b.json_de("POST", "/api/compte/synchroniser");
  a.json_de("POST", "/api/compte/synchroniser");
  auto titres = a.titres();
  std::sort(titres.begin(), titres.end());
  EXPECT_EQ(titres, (std::vector<std::string>{"Kaze", "Uta"}));

  // Erasing online: the service's packets go, the account signs out, the key stays.
  s = a.json_de("POST", "/api/compte/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], nullptr);
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["cle_presente"], true);
  EXPECT_TRUE(nuage.paquets().empty());
  // Every row was marked to go out again: signed in again, they do.
  a.connecter(nuage);
  a.json_de("POST", "/api/compte/synchroniser");
  EXPECT_FALSE(nuage.paquets().empty());

  s = a.json_de("POST", "/api/compte/deconnexion");
  EXPECT_EQ(s["connecte"], false);
  EXPECT_EQ(s["email"], nullptr);
  EXPECT_EQ(nuage.deconnexions().size(), 2u);

  // The service refuses the tokens: the device forgets them.
  nuage.expirer_acces();
  nuage.refuser_renouvellement();
  s = b.json_de("POST", "/api/compte/synchroniser");
  EXPECT_EQ(s["erreur"], "session_expiree");
  EXPECT_EQ(s["connecte"], false);
}

TEST(CompteBoutEnBout, AgentParLeRelaisSansCle) {
  FauxNuage nuage;
  ZarnCompte z(nuage);
  const auto manga = z.creer_manga("Kaze");
  const std::string cible = "/api/mangas/" + std::to_string(manga) + "/agent";
  const std::string demande = json::ecrire(Json{{"message", "Bonjour"}});
  // Neither a provider key nor an account: the agent answers without any model, the relay unasked.
  auto r = z.envoyer("POST", cible, demande);
  EXPECT_EQ(nuage.nombre_requetes(), 0u) << r.corps;

  z.connecter(nuage);
  nuage.texte_agent("Bonjour depuis le relais.");
  r = z.envoyer("POST", cible, demande);
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto vue = json::lire(r.corps).value();
  ASSERT_FALSE(vue["repliques"].empty());
  EXPECT_NE(vue["repliques"].back()["reponse"].get<std::string>().find("Bonjour depuis le relais."), std::string::npos)
      << r.corps;
  EXPECT_EQ(z.json_de("GET", "/api/compte")["credits"], 99);
}

TEST(CompteBoutEnBout, FermetureHorsLigneDansLeDelai) {
  FauxNuage nuage;
  ZarnCompte z(nuage);
  z.connecter(nuage);
  z.json_de("POST", "/api/compte/synchroniser");
  z.creer_manga("Kaze");
  // The service takes the last run's fetch and never answers it.
  nuage.retenir();
  const auto avant = nuage.nombre_requetes();
  z.processus->signaler(SIGTERM);
  ASSERT_TRUE(nuage.attendre_requetes(avant + 1));
  // Far less than the requests' own 30 s time-out: the shutdown's deadline ends it.
  const auto fin = z.processus->attendre_fin(std::chrono::seconds(25));
  ASSERT_TRUE(fin) << "zarn attend encore le service";
  EXPECT_EQ(*fin, 0);
  nuage.relacher();
  z.processus.reset();
}

}  // namespace

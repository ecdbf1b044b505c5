// The agent route end to end: the real server, the real provider chain (assistant, router,
// OpenAI-style provider) and a fake model server on 127.0.0.1 that answers, refuses, stalls or
// is left by the author.
#include <gtest/gtest.h>

#include "kit_test/connexion_brute.hpp"
#include "serveur/agent/tests/bout_en_bout.hpp"
#include "serveur/agent/textes.hpp"
#include "serveur/commandes/tests/pouvoir_monde_outils.hpp"
#include "serveur/commandes/texte_pouvoir.hpp"

using namespace zarn;
using test::FauxServeur;
using test::reponse_modele;
using test::ReponseScriptee;

namespace {

using BoutEnBout = test::BoutEnBout<>;

TEST(PipelineHttp, LigneDeCommandeDuModele) {
  BoutEnBout e;
  e.faux.repondre("POST", "/v1/chat/completions",
                  ReponseScriptee::json(reponse_modele("Je crée.\ncreer_chapitre {\"titre\":\"X\"}")));
  const auto r = e.demander("Que penses-tu de la suite ?");
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto vue = json::lire(r.corps).value();
  ASSERT_EQ(vue["repliques"].size(), 1u);
  ASSERT_EQ(vue["repliques"][0]["actions"].size(), 1u);
  EXPECT_EQ(vue["repliques"][0]["actions"][0]["outil"], "creer_chapitre");
  EXPECT_EQ(vue["repliques"][0]["actions"][0]["etat"], "fait");
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM chapitre WHERE titre = 'X'"), 1);
  const auto requetes = e.faux.requetes();
  ASSERT_EQ(requetes.size(), 1u);
  const auto envoye = json::lire(requetes[0].corps).value();
  EXPECT_EQ(envoye["model"], "gpt-5");  // the large model
  EXPECT_EQ(*requetes[0].entete("authorization"), "Bearer cle-essai");
  const std::string systeme = envoye["messages"][0]["content"];
  EXPECT_TRUE(systeme.starts_with(PRESENTATION_ASSISTANT));
  EXPECT_NE(systeme.find(manager::TACHE_MANAGER), std::string::npos);
}

TEST(PipelineHttp, EchecsDuFournisseur) {
  struct Cas {
    std::string nom;
    ReponseScriptee reponse;
    std::string_view texte;
    std::string_view cle;  // the key the interface says the text by
  };
  ReponseScriptee lent = ReponseScriptee::json(reponse_modele(R"({"texte":"trop tard"})"));
  lent.delai = std::chrono::seconds(5);
  const std::vector<Cas> cas = {
      {"401", test::json_statut(401, "{}"), manager::SANS_MODELE, "aide.sans_modele"},
      {"429", test::json_statut(429, "{}"), manager::QUOTA, "aide.quota"},
      {"500", test::json_statut(500, "{}"), manager::SANS_REPONSE, "aide.sans_reponse"},
      {"délai", lent, manager::SANS_REPONSE, "aide.sans_reponse"},
      {"vide", ReponseScriptee::json(reponse_modele("  ")), manager::SANS_REPONSE, "aide.sans_reponse"},
  };
  for (const auto& c : cas) {
    BoutEnBout e(std::chrono::milliseconds(300));
    e.faux.repondre("POST", "/v1/chat/completions", c.reponse);
    const auto r = e.demander("Que penses-tu de la suite ?");
    ASSERT_EQ(r.statut, 200) << c.nom << r.corps;
    EXPECT_EQ(e.reponse(), std::string(c.texte)) << c.nom;
    EXPECT_EQ(test::corps_json(r)["repliques"].back()["reponse_cle"],
              (json::Json{{"cle", std::string(c.cle)}, {"valeur", ""}}))
        << c.nom;
    EXPECT_EQ(e.b.ligne("SELECT rang, outil, etat FROM agent_action"), "0|faire_a_la_main|navigation") << c.nom;
    EXPECT_EQ(e.faux.nombre_requetes(), 1u) << c.nom;
  }
}

TEST(PipelineHttp, RelanceSurLeReseau) {
  BoutEnBout e;
  e.faux.repondre_suite("POST", "/v1/chat/completions",
                        {ReponseScriptee::json(reponse_modele("{ pas du json")),
                         ReponseScriptee::json(reponse_modele(R"({"texte":"Compris."})"))});
  ASSERT_EQ(e.demander("Que penses-tu de la suite ?").statut, 200);
  EXPECT_EQ(e.faux.nombre_requetes(), 2u);
  EXPECT_EQ(e.reponse(), "Compris.");
  const auto seconde = json::lire(e.faux.requetes()[1].corps).value();
  EXPECT_EQ(seconde["messages"].back()["content"], std::string(manager::RELANCE));
}

TEST(PipelineHttp, AideEtNomsParLePetitModele) {
  BoutEnBout e;
  e.faux.repondre_suite("POST", "/v1/chat/completions",
                        {ReponseScriptee::json(reponse_modele(R"({"texte":"Rin vient du port."})")),
                         ReponseScriptee::json(reponse_modele(R"({"noms":["Kai","Mei"]})"))});
  const test::EntetesTest json_type{{"Content-Type", "application/json"}};
  auto r = e.s->envoyer(e.s->requete(
      "POST", "/api/aide",
      R"({"manga_id":1,"lieu":"Fiche","echanges":[{"de_l_auteur":true,"texte":"D'où vient Rin ?"}]})", json_type));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"texte":"Rin vient du port.","proposes":0})");
  r = e.s->envoyer(e.s->requete("POST", "/api/mangas/1/noms", R"({"texte":"Une épée","genre":"univers"})", json_type));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"noms":["Kai","Mei"]})");
  for (const auto& q : e.faux.requetes()) EXPECT_EQ(json::lire(q.corps).value()["model"], "gpt-5-mini");
  r = e.s->envoyer(e.s->requete("POST", "/api/mangas/1/noms", R"({"texte":"Une épée","genre":"lieu"})", json_type));
  EXPECT_EQ(r.statut, 422) << r.corps;
  r = e.s->envoyer(e.s->requete("POST", "/api/aide", R"({"lieu":"Fiche"})", json_type));
  EXPECT_EQ(r.statut, 422) << r.corps;
  EXPECT_EQ(e.faux.nombre_requetes(), 2u);
}

// The author leaves while the model thinks: the call stops and nothing is stored, as the base
// shows once the server has stopped, which waits for the abandoned request to end.
TEST(PipelineHttp, LAuteurPartAvantLaReponse) {
  BoutEnBout e(std::chrono::seconds(20), 1);
  ReponseScriptee lent = ReponseScriptee::json(reponse_modele(R"({"texte":"trop tard"})"));
  lent.delai = std::chrono::seconds(8);
  e.faux.repondre("POST", "/v1/chat/completions", lent);
  {
    test::ConnexionBrute brute(e.s->port());
    ASSERT_TRUE(brute.ouverte());
    const std::string corps = e.corps("Que penses-tu de la suite ?");
    ASSERT_TRUE(brute.envoyer(
        "POST /api/mangas/1/agent HTTP/1.1\r\nHost: " + e.s->hote() + "\r\n" + e.s->ligne_jeton() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps));
    ASSERT_TRUE(e.faux.attendre_requetes(1));
    brute.couper();
  }
  const auto fil = e.s->envoyer(e.s->requete("GET", "/api/mangas/1/agent"));
  ASSERT_EQ(fil.statut, 200) << fil.corps;
  EXPECT_EQ(json::lire(fil.corps).value()["repliques"].size(), 0u);
  e.s.reset();
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM discussion"), 0);
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM agent_action"), 0);
}

// Requests waiting on a model never take the seats of the others: with 32 of them held by a
// model that does not answer, twice the size of the pool, every one reaches the model and the
// list of projects still answers.
TEST(PipelineHttp, LesAttentesDuModeleLaissentLaPlace) {
  BoutEnBout e(std::chrono::seconds(60), 16);
  ReponseScriptee jamais = ReponseScriptee::json(reponse_modele(R"({"texte":"trop tard"})"));
  jamais.delai = std::chrono::hours(1);
  e.faux.repondre("POST", "/v1/chat/completions", jamais);
  const std::string corps = e.corps("Que penses-tu de la suite ?");
  std::vector<test::ConnexionBrute> attentes;
  for (int i = 0; i < 32; ++i) {
    attentes.emplace_back(e.s->port());
    ASSERT_TRUE(attentes.back().envoyer(
        "POST /api/mangas/1/agent HTTP/1.1\r\nHost: " + e.s->hote() + "\r\n" + e.s->ligne_jeton() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps));
  }
  ASSERT_TRUE(e.faux.attendre_requetes(32, std::chrono::seconds(30))) << e.faux.nombre_requetes();
  // The client's bound is generous: it only runs out when the read waits behind the model.
  const auto r = e.s->envoyer(e.s->requete("GET", "/api/mangas"));
  EXPECT_EQ(r.statut, 200) << r.corps;
  // The authors leave: the calls stop and the seats come back.
  for (auto& a : attentes) a.couper();
  attentes.clear();
  EXPECT_EQ(e.s->envoyer(e.s->requete("GET", "/api/mangas")).statut, 200);
}

// On the powers screen the agent reads the systems with the ids it names them by.
TEST(PipelineHttp, EcranDesPouvoirsAvecLesIds) {
  test::BoutEnBout<test::BasePouvoirMonde> e;
  e.faux.repondre("POST", test::CHEMIN_MODELE, ReponseScriptee::json(reponse_modele(R"({"texte":"Compris."})")));
  ASSERT_EQ(e.demander("Que penses-tu de mes pouvoirs ?", "#/m/1/pouvoir").statut, 200);
  const auto requetes = e.faux.requetes();
  ASSERT_EQ(requetes.size(), 1u);
  const std::string systeme = json::lire(requetes[0].corps).value()["messages"][0]["content"];
  const std::string texte = e.b.ok([&](Connexion& c) { return commandes::texte_systemes_pouvoir(c, e.b.m, false, 0); });
  EXPECT_NE(systeme.find("### Pouvoirs (ce que l'auteur a déjà)\n" + texte + "\nPersonnages : "), std::string::npos)
      << systeme;
  for (const std::string& attendu : {"Système « Arts du souffle » (#" + std::to_string(e.b.souffle) + ")",
                                     "› branche « Tempête » (#" + std::to_string(e.b.tempete) + ")",
                                     "• pouvoir « Rafale » (#" + std::to_string(e.b.rafale) + ") à Kai"})
    EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;
}

}  // namespace

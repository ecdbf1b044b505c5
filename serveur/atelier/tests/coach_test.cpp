// The idea coach: its messages (60 names and titles at most), the order of its checks (the own
// account before any database work), the reading of its answer against every name, and the route
// against a fake model server.
#include "serveur/atelier/coach.hpp"

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "serveur/atelier/tests/atelier_outils.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "types/utf8.hpp"

namespace zarn {
namespace {

using test::DiscussionScriptee;

TEST(CoachIdee, MessagesEtSoixanteNoms) {
  IdeeACoacher idee{"Une idée brute", {}, {}};
  auto vide = messages_coach_idee(idee);
  ASSERT_EQ(vide.size(), 2u);
  EXPECT_EQ(vide[0].role, "system");
  EXPECT_EQ(utf8::nombre_caracteres(vide[0].content), 389u);
  EXPECT_TRUE(vide[0].content.starts_with("Tu aides un auteur à RANGER une idée brute dans son projet."));
  EXPECT_TRUE(vide[0].content.ends_with("ou symbole, ou monde, ou boite si aucune place n'est sûre."));
  EXPECT_EQ(vide[1].role, "user");
  EXPECT_EQ(vide[1].content, "Personnages : \nScènes : \nIdée à ranger : Une idée brute");

  for (int i = 1; i <= 80; ++i) idee.personnages.emplace_back(i, "P" + std::to_string(i));
  idee.scenes = {{5, "Aube"}, {6, "Nuit"}};
  const std::string u = messages_coach_idee(idee)[1].content;
  EXPECT_TRUE(u.starts_with("Personnages : P1, P2, P3, ")) << u;
  EXPECT_NE(u.find(", P60\nScènes : Aube, Nuit\nIdée à ranger : "), std::string::npos) << u;
  EXPECT_EQ(u.find("P61"), std::string::npos);
}

TEST(CoachIdee, OrdreDesVerificationsEtLecture) {
  test::BaseScenes b;
  const auto m = b.manga("M");
  for (int i = 1; i <= 70; ++i) test::fiche(b, m, "personnage", "Perso " + std::to_string(i));
  const auto reserve = test::idee(b, m, "gardée pour plus tard", "reserve");
  const auto proposee = test::idee(b, m, "proposée", "propose");
  auto ia = std::make_shared<DiscussionScriptee>();

  // No account: refused before the database, even for a project that does not exist.
  auto fermee = BasePartagee{};  // a base that cannot be reached
  EXPECT_EQ(coacher_idee(fermee, nullptr, 999, 1).error(), Erreur::cle_agent());
  EXPECT_EQ(coacher_idee(b.base, ia, m + 1, reserve).error(), Erreur::introuvable());
  EXPECT_EQ(coacher_idee(b.base, ia, m, proposee).error(), Erreur::introuvable());
  EXPECT_TRUE(ia->appels().empty());

  // The 70th character was not shown, and is still found; an idea in the reserve can be coached.
  ia->repondre("personnage: perso 70\n");
  auto r = coacher_idee(b.base, ia, m, reserve);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  ASSERT_TRUE(*r);
  EXPECT_EQ(json::ecrire(json::JsonOrdonne(*r)),
            R"({"place":{"vers":"personnage","cible":70},"indice":"","par_l_ia":true})");
  ASSERT_EQ(ia->appels().size(), 1u);
  EXPECT_EQ(ia->appels()[0].taille, TailleModele::Petit);
  EXPECT_EQ(ia->appels()[0].messages[1].content.find("Perso 61"), std::string::npos);

  ia->repondre("boite");
  auto nul = coacher_idee(b.base, ia, m, reserve);
  ASSERT_TRUE(nul);
  EXPECT_FALSE(*nul);
  ia->echouer(Erreur::quota_atteint());
  EXPECT_EQ(coacher_idee(b.base, ia, m, reserve).error(), Erreur::quota_atteint());
  EXPECT_EQ(b.entier("SELECT count(*) FROM idee WHERE statut = 'reserve'"), 1);
}

TEST(CoachIdeeHttp, ContreUnFauxServeurDeModeles) {
  test::effacer_variables_fournisseurs();
  test::FauxServeur faux;
  faux.repondre("POST", "/api/v1/chat/completions",
                test::ReponseScriptee::json(R"({"choices":[{"message":{"content":"« etapes.desir »\n"}}]})"));
  auto coffre = std::make_shared<CoffreMemoire>();
  auto mon_ia = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 0);
  mon_ia->base = faux.adresse();
  test::ServeurScenes e([&](EtatServeur& etat) { etat.mon_ia = mon_ia; });
  const auto m = e.b.manga("M");
  const auto id = test::idee(e.b, m, "Elle veut partir");
  const std::string cible = "/api/mangas/" + std::to_string(m) + "/atelier/boite/" + std::to_string(id) + "/coach";

  // No key in the vault: 503, even for an idea that does not exist, and nothing reaches the model.
  auto sans = e.post(cible);
  EXPECT_EQ(sans.statut, 503);
  EXPECT_EQ(test::lire_json(sans.corps)["code"], "cle_agent");
  EXPECT_EQ(e.post("/api/mangas/" + std::to_string(m) + "/atelier/boite/999/coach").statut, 503);
  EXPECT_EQ(faux.nombre_requetes(), 0u);

  coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or-test");
  // « » are not stripped: the line reads as no keyword.
  auto illisible = e.post(cible, "{\"ignoré\":1}");
  EXPECT_EQ(illisible.statut, 200) << illisible.corps;
  EXPECT_EQ(illisible.corps, "null");
  ASSERT_EQ(faux.nombre_requetes(), 1u);
  auto envoye = test::lire_json(faux.requetes()[0].corps);
  EXPECT_EQ(envoye["messages"][1]["content"], "Personnages : \nScènes : \nIdée à ranger : Elle veut partir");
  // One keyword is asked for: the call neither asks for JSON nor says to write it.
  EXPECT_FALSE(envoye.contains("response_format"));
  EXPECT_EQ(envoye["messages"].size(), 2u);
  EXPECT_EQ(envoye["messages"][0]["content"].get<std::string>().find(CONSIGNE_JSON), std::string::npos);

  faux.repondre("POST", "/api/v1/chat/completions",
                test::ReponseScriptee::json(R"({"choices":[{"message":{"content":"\"etapes.desir\""}}]})"));
  auto r = e.post(cible);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"place":{"vers":"etape","cible":"etapes.desir"},"indice":"","par_l_ia":true})");
  // A model that answers one JSON object anyway is read by its text.
  faux.repondre("POST", "/api/v1/chat/completions",
                test::ReponseScriptee::json(R"({"choices":[{"message":{"content":"{\"place\": \"monde\"}"}}]})"));
  r = e.post(cible);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(r.corps, R"({"place":{"vers":"monde"},"indice":"","par_l_ia":true})");
  EXPECT_EQ(e.post("/api/mangas/" + std::to_string(m) + "/atelier/boite/999/coach").statut, 404);
}

}  // namespace
}  // namespace zarn

// The real tools behind the agent's routes, through the real server: a command run directly,
// a removal proposed then confirmed, and a question whose choice runs the command again.
#include <gtest/gtest.h>

#include "serveur/commandes/outils_agent.hpp"
#include "serveur/commandes/tests/commandes_outils.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"

namespace zarn::test {
namespace {

// A server and a fixture working on the same database: requests go through the routes, and the
// tests then read the rows directly.
struct Essai {
  BaseCommandes b;
  // Must stay declared after b: members are built in declaration order, and etat() reads b's data
  // path and database.
  ServeurEssai s{routeur_api(etat())};

  EtatServeur etat() const {
    EtatServeur e;
    e.donnees = b.donnees.chemin();
    e.base = b.base;
    e.outils_agent = std::make_shared<commandes::OutilsCommandes>();
    return e;
  }
  // A status other than 200 is reported with the response body, but the test goes on and the body
  // is still parsed.
  json::Json post(const std::string& cible, const json::Json& corps = json::Json::object()) const {
    auto r =
        s.envoyer(s.requete("POST", cible, json::ecrire(corps), EntetesTest{{"Content-Type", "application/json"}}));
    EXPECT_EQ(r.statut, 200) << r.corps;
    return corps_json(r);
  }
  std::string racine() const { return "/api/mangas/" + std::to_string(b.m) + "/agent"; }
  // Returns a reference into vue, so it is valid only as long as that view is neither replaced nor
  // destroyed.
  static const json::Json& derniere_action(const json::Json& vue) { return vue["repliques"].back()["actions"].back(); }
};

TEST(RoutesCommandes, CommandeDirecteEtConfirmation) {
  Essai e;
  // The quotes around the name are stripped before it is stored.
  auto vue = e.post(e.racine() + "/commande",
                    json::Json{{"commande", "atelier_creer_symbole"}, {"params", {{"nom", "« La clé »"}}}});
  EXPECT_EQ(Essai::derniere_action(vue)["etat"], "fait");
  EXPECT_EQ(Essai::derniere_action(vue)["nom"], "La clé");
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM atelier_symbole WHERE nom = 'La clé'"), 1);

  // A deletion is not carried out by the command itself: it comes back as "a_confirmer" and the
  // chapter is still in the table until the second request.
  vue = e.post(e.racine() + "/commande",
               json::Json{{"commande", "supprimer_chapitre"}, {"params", {{"cible", "chapitre 7"}}}});
  const auto& proposee = Essai::derniere_action(vue);
  EXPECT_EQ(proposee["etat"], "a_confirmer");
  EXPECT_EQ(proposee["nom"], "Le duel final");
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM chapitre WHERE id = " + std::to_string(e.b.c7)), 1);
  // The id is read from proposee before the assignment replaces vue; after this line proposee must
  // no longer be used.
  vue = e.post(e.racine() + "/actions/" + std::to_string(proposee["id"].get<std::int64_t>()) + "/confirmer");
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM chapitre WHERE id = " + std::to_string(e.b.c7)), 0);
}

TEST(RoutesCommandes, UneQuestionOffreSesChoix) {
  Essai e;
  e.b.inserer("INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, 0, 'La clé d''or')",
              {BaseHistoire::n(e.b.m)});
  e.b.inserer("INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, 1, 'La clé d''argent')",
              {BaseHistoire::n(e.b.m)});
  // Both symbols match "clé", so the action is recorded as refused and the choices are attached to
  // the reply.
  auto vue = e.post(e.racine() + "/commande", json::Json{{"commande", "atelier_renommer_symbole"},
                                                         {"params", {{"cible", "clé"}, {"nom", "Le sceau"}}}});
  const auto& replique = vue["repliques"].back();
  EXPECT_EQ(Essai::derniere_action(vue)["etat"], "refuse");
  ASSERT_EQ(replique["choix"].size(), 2u) << json::ecrire(replique);
  EXPECT_EQ(replique["choix"][1]["libelle"], "La clé d'argent");
  // Choices are counted from 0, so "/1" takes "La clé d'argent". The command runs again with the
  // new name it was first given, and only that symbol becomes "Le sceau".
  e.post(e.racine() + "/choix/" + std::to_string(replique["id"].get<std::int64_t>()) + "/1");
  EXPECT_EQ(e.b.ligne("SELECT group_concat(nom, ',') FROM (SELECT nom FROM atelier_symbole ORDER BY id)"),
            "La clé d'or,Le sceau");
}

}  // namespace
}  // namespace zarn::test

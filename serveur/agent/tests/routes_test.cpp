// The agent routes through the real server on a fixture database with the fixture tools: each
// answers the thread, or the JSON error body of its refusals.
#include <gtest/gtest.h>

#include "serveur/agent/actions.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::action;
using test::attendre_erreur;
using test::BaseAgent;
using test::corps_json;

namespace {

// Sends HTTP requests to the agent routes and checks the status, the thread returned as JSON and
// the rows left in the database. The server state is built on the fixture's own data path and
// base, so a test can prepare or alter rows directly and then see what a route makes of them.
// Essai holds the two together, and its echange stores an exchange without going through a route,
// which gives the confirm, undo and choice routes something to act on. Each test is one sequence
// on one database: action ids and row counts depend on the steps before, so requests can't be
// reordered freely.
EtatServeur etat_sur(const BaseAgent& b) {
  EtatServeur etat;
  etat.donnees = b.donnees.chemin();
  etat.base = b.base;
  etat.outils_agent = std::make_shared<test::OutilsEssai>();
  return etat;
}

// b must stay declared before s: members are initialised in declaration order, and the server is
// built from b.
struct Essai {
  BaseAgent b;
  test::ServeurEssai s{routeur_api(etat_sur(b))};

  test::ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  // Content-Type is sent only along with a body; the confirm, undo, choice and new-thread routes
  // are posted with none.
  test::ReponseTest post(const std::string& cible, const std::string& corps = {}) const {
    return s.envoyer(
        s.requete("POST", cible, corps,
                  corps.empty() ? test::EntetesTest{} : test::EntetesTest{{"Content-Type", "application/json"}}));
  }
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // After a wrong status the body is therefore still parsed.
  json::Json vue(const test::ReponseTest& r) const {
    EXPECT_EQ(r.statut, 200) << r.corps;
    return corps_json(r);
  }
  // An exchange of manga 1 whose actions ran as the pipeline runs them, with these choices.
  std::int64_t echange(std::vector<json::Json> actions, std::vector<ChoixAgent> choix = {}) const {
    // The actions run first, since their outcome is what gets stored beside the choices. The
    // screen label "Histoire" written here is the one the Choix test expects back on the reply to
    // a choice.
    const auto vue = b.ok([&](Connexion& c) -> Resultat<VueFil> {
      auto lot = TRY(executer_actions(c, b.manga, actions, {}, 0, b.contexte()));
      return garder_echange_agent(c, b.manga, "demande", "Histoire", "", std::nullopt, lot, choix);
    });
    // The new exchange is the last of the thread; its id is what the choice routes take in their
    // path.
    return vue.repliques.back().id;
  }
};

// Joins the states in action order, as in "fait,a_confirmer"; a reply without actions gives an
// empty string.
std::string etats(const json::Json& replique) {
  std::string s;
  for (const auto& a : replique["actions"]) s += (s.empty() ? "" : ",") + a["etat"].get<std::string>();
  return s;
}

TEST(RoutesAgent, FilEtNouveauFil) {
  Essai e;
  auto r = e.get("/api/mangas/1/agent");
  EXPECT_EQ(r.statut, 200);
  // The body is compared as text, so the order of the keys and the explicit null are part of what
  // is checked.
  EXPECT_EQ(r.corps, R"({"repliques":[],"plus_anciennes":0,"proposes":0,"aller":null})");
  attendre_erreur(e.get("/api/mangas/99/agent"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  // An id that is not a number is a bad request, 400, while a well-formed id of no project is 404.
  EXPECT_EQ(e.get("/api/mangas/x/agent").statut, 400);

  // Without this exchange the thread would already be empty, and the call to nouvelle below would
  // prove nothing.
  e.echange({action(R"({"outil":"creer_fiche","nom":"Rin"})")});
  EXPECT_EQ(e.vue(e.get("/api/mangas/1/agent"))["repliques"].size(), 1u);
  EXPECT_EQ(e.post("/api/mangas/1/agent/nouvelle").corps,
            R"({"repliques":[],"plus_anciennes":0,"proposes":0,"aller":null})");
  EXPECT_EQ(e.vue(e.get("/api/mangas/1/agent"))["repliques"].size(), 0u);
  attendre_erreur(e.post("/api/mangas/99/agent/nouvelle"), 404, "introuvable", "Cet élément n'existe pas ou plus.");
  // A thread row written for project 99 before its refusal would make this 2.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM agent_fil"), 1);
}

TEST(RoutesAgent, CommandeDirecte) {
  Essai e;
  // The label is read from the catalogue so that rewording it there does not break this test.
  const std::string libelle = commande_du_catalogue("creer_chapitre")->libelle_fr;
  struct Refus {
    const char* corps;
    int statut;
  };
  // Command names match exactly, with no trimming and no change of case. A missing name, params
  // that are not an object and a repeated key are refused with the same status.
  for (const auto& [corps, statut] : std::vector<Refus>{{R"({"commande":" creer_chapitre"})", 422},
                                                        {R"({"commande":"CREER_CHAPITRE"})", 422},
                                                        {R"({"params":{}})", 422},
                                                        {R"({"commande":"creer_chapitre","params":[]})", 422},
                                                        {R"({"commande":"creer_chapitre","commande":"x"})", 422}}) {
    SCOPED_TRACE(corps);
    EXPECT_EQ(e.post("/api/mangas/1/agent/commande", corps).statut, statut);
  }
  // The two spaces are intended: one belongs to the sentence, the other to the name, which is
  // quoted back as it was sent.
  attendre_erreur(e.post("/api/mangas/1/agent/commande", R"({"commande":" creer_chapitre"})"), 422, "refuse",
                  "Commande inconnue :  creer_chapitre.");
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM agent_action"), 0);
  attendre_erreur(e.post("/api/mangas/99/agent/commande", R"({"commande":"creer_chapitre"})"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");

  // The stray "outil" among the params must not replace the command: a chapter is created, taking
  // the count from 1 to 2, and none is deleted.
  auto v = e.vue(e.post(
      "/api/mangas/1/agent/commande",
      R"({"commande":"creer_chapitre","params":{"arc":1,"titre":"Duel","outil":"supprimer_chapitre"},"ecran":"#/m/1/histoire"})"));
  // r refers into v, so it must not be read after v is assigned again below.
  const auto& r = v["repliques"].back();
  EXPECT_EQ(r["demande"], "⌘ " + libelle);
  EXPECT_EQ(r["ecran"], "");
  EXPECT_EQ(r["reponse"], "✅ Fait.");
  EXPECT_EQ(etats(r), "fait");
  EXPECT_EQ(v["aller"], nullptr);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM chapitre"), 2);

  // Without "confirme" the deletion is only stored: the count stays at 2, and the request's screen
  // is kept in the stored action under _ecran.
  v = e.vue(e.post("/api/mangas/1/agent/commande",
                   R"({"commande":"supprimer_chapitre","params":{"cible":"Duel"},"ecran":"#/x"})"));
  EXPECT_EQ(v["repliques"].back()["reponse"], "⚠️ À confirmer : c'est une suppression.");
  EXPECT_EQ(etats(v["repliques"].back()), "a_confirmer");
  // An action waiting for confirmation is not counted in "proposes".
  EXPECT_EQ(v["proposes"], 0);
  EXPECT_EQ(test::lire_json(e.b.ligne("SELECT donnees FROM agent_action_plus"))["_ecran"], "#/x");
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM chapitre"), 2);

  // This is a new request that deletes at once, from 2 chapters to 1; it does not go through the
  // proposal stored just before.
  v = e.vue(e.post("/api/mangas/1/agent/commande",
                   R"({"commande":"supprimer_chapitre","params":{"cible":"Duel"},"confirme":true})"));
  EXPECT_EQ(etats(v["repliques"].back()), "fait");
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM chapitre"), 1);

  // A command that fails while running still answers 200, which vue checks; the failure is told in
  // the reply.
  v = e.vue(e.post("/api/mangas/1/agent/commande", R"({"commande":"creer_chapitre","params":{"arc":99,"titre":"X"}})"));
  EXPECT_EQ(v["repliques"].back()["reponse"], "⚠️ Un problème est survenu. Rien n'a été perdu.");
}

TEST(RoutesAgent, Confirmer) {
  Essai e;
  // Both deletions aim at the same chapter and wait as actions 1 and 2, the ids used in the paths
  // below. Confirming the first takes away the target of the second.
  e.echange({action(R"({"outil":"retirer","cible":"Le port"})"), action(R"({"outil":"retirer","cible":"Le port"})")});
  auto v = e.vue(e.post("/api/mangas/1/agent/actions/1/confirmer"));
  EXPECT_EQ(etats(v["repliques"].back()), "fait,a_confirmer");
  EXPECT_EQ(v["aller"], nullptr);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM chapitre"), 0);
  // A confirmation works once: action 1 is already done, so there is nothing left to confirm.
  attendre_erreur(e.post("/api/mangas/1/agent/actions/1/confirmer"), 422, "refuse", "Rien à confirmer ici.");
  // Action 2 is still waiting, but in project 1; asked through project 2 it gets the same refusal,
  // and it can still be confirmed afterwards.
  attendre_erreur(e.post("/api/mangas/2/agent/actions/2/confirmer"), 422, "refuse", "Rien à confirmer ici.");
  // The second names a chapter that is gone now: refused with the tool's sentence, nothing changed.
  v = e.vue(e.post("/api/mangas/1/agent/actions/2/confirmer"));
  EXPECT_EQ(etats(v["repliques"].back()), "fait,refuse");
  EXPECT_EQ(v["repliques"].back()["actions"][1]["note"], "Cet élément n'existe plus.");

  // A stored proposal that is not JSON runs as an action without a tool.
  e.b.sql("INSERT INTO agent_action (manga_id, rang, outil, etat) VALUES (1, 0, 'retirer', 'propose')");
  // The action inserted just before gets id 3, following the two above, and this row has to name
  // it.
  e.b.sql("INSERT INTO agent_action_plus (action_id, genre, donnees) VALUES (3, 'a_confirmer', 'pas du json')");
  e.vue(e.post("/api/mangas/1/agent/actions/3/confirmer"));
  EXPECT_EQ(e.b.ligne("SELECT etat || '|' || note FROM agent_action WHERE id = 3"), "refuse|Action sans outil.");
}

TEST(RoutesAgent, Annuler) {
  Essai e;
  std::vector<json::Json> cinq;
  // The five creations become actions 1 to 5, which the paths below rely on.
  for (const char* nom : {"A", "B", "C", "D", "E"}) cinq.push_back(json::Json{{"outil", "creer_fiche"}, {"nom", nom}});
  e.echange(cinq);
  // Undoing an action also undoes the later ones of its exchange: from action 3, sheets C, D and E
  // go while A and B stay.
  auto v = e.vue(e.post("/api/mangas/1/agent/actions/3/annuler"));
  EXPECT_EQ(etats(v["repliques"].back()), "fait,fait,annule,annule,annule");
  EXPECT_EQ(e.b.ligne("SELECT group_concat(nom) FROM (SELECT nom FROM fiche ORDER BY id)"), "A,B");
  attendre_erreur(e.post("/api/mangas/1/agent/actions/3/annuler"), 422, "refuse", "Rien à annuler ici.");
  attendre_erreur(e.post("/api/mangas/2/agent/actions/1/annuler"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  attendre_erreur(e.post("/api/mangas/1/agent/actions/999/annuler-tout"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  // Any action of the exchange can stand for the whole of it, even one already undone such as 4;
  // what was still done, 1 and 2, is undone now.
  v = e.vue(e.post("/api/mangas/1/agent/actions/4/annuler-tout"));
  EXPECT_EQ(etats(v["repliques"].back()), "annule,annule,annule,annule,annule");
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM fiche"), 0);
  // Unlike annuler, repeating annuler-tout is no error and answers the same thread.
  EXPECT_EQ(e.vue(e.post("/api/mangas/1/agent/actions/4/annuler-tout")), v);

  // Refused, proposals and later changes by the author.
  e.echange({action(R"({"outil":"creer_chapitre","arc":1,"titre":"Duel"})"),
             action(R"({"outil":"inserer_puis_refuser"})"), action(R"({"outil":"retirer","cible":"Le port"})")});
  // Ids go on from the five above: 6 created the chapter, 7 was refused and 8 waits for a yes. A
  // refused action changed nothing, so it can't be undone.
  attendre_erreur(e.post("/api/mangas/1/agent/actions/7/annuler"), 422, "refuse", "Rien à annuler ici.");
  // Undoing a waiting action drops its stored proposal, hence the empty agent_action_plus below;
  // action 6 comes earlier and stays done.
  v = e.vue(e.post("/api/mangas/1/agent/actions/8/annuler"));
  EXPECT_EQ(etats(v["repliques"].back()), "fait,refuse,annule");
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM agent_action_plus"), 0);
  // The chapter is no longer as action 6 left it, so undoing would lose the author's new title;
  // the request is refused and the states stay as they were.
  e.b.sql("UPDATE chapitre SET titre = 'Mon duel' WHERE titre = 'Duel'");
  attendre_erreur(e.post("/api/mangas/1/agent/actions/6/annuler-tout"), 422, "refuse", std::string(PHRASE_DEPENDANCES));
  EXPECT_EQ(etats(e.vue(e.get("/api/mangas/1/agent"))["repliques"].back()), "fait,refuse,annule");
}

TEST(RoutesAgent, Choix) {
  Essai e;
  // The exchange has no action of its own, only two choices, ranked from 0; rank 2 in the next
  // request is therefore one past the end.
  const auto d = e.echange({}, {{"Crée Rin", true, {action(R"({"outil":"creer_fiche","nom":"Rin"})")}},
                                {"Retire le port", false, {action(R"({"outil":"retirer","cible":"Le port"})")}}});
  attendre_erreur(e.post("/api/mangas/1/agent/choix/" + std::to_string(d) + "/2"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");
  // -1 marks an exchange whose choice has not been made; the refused rank must leave it so.
  EXPECT_EQ(e.b.entier("SELECT pris FROM agent_choix"), -1);
  EXPECT_EQ(e.post("/api/mangas/1/agent/choix/" + std::to_string(d) + "/-1").statut, 400);
  attendre_erreur(e.post("/api/mangas/2/agent/choix/" + std::to_string(d) + "/0"), 404, "introuvable",
                  "Cet élément n'existe pas ou plus.");

  // Taking a choice runs its actions and adds a reply of its own, while the first reply remembers
  // the rank taken. After that, the other choices of the exchange are closed.
  auto v = e.vue(e.post("/api/mangas/1/agent/choix/" + std::to_string(d) + "/0"));
  const auto& r = v["repliques"].back();
  EXPECT_EQ(r["demande"], "👉 Crée Rin");
  EXPECT_EQ(r["ecran"], "Histoire");
  EXPECT_EQ(r["reponse"], "✅ Fait.");
  EXPECT_EQ(etats(r), "fait");
  EXPECT_EQ(v["repliques"][0]["choix_pris"], 0);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM fiche WHERE nom = 'Rin'"), 1);
  attendre_erreur(e.post("/api/mangas/1/agent/choix/" + std::to_string(d) + "/1"), 422, "refuse",
                  "Ce choix est déjà fait.");

  const auto suite = e.echange({}, {{"Retire", false, {action(R"({"outil":"retirer","cible":"Le port"})")}},
                                    {"Vide", false, {}},
                                    {"Va", false, {action(R"({"outil":"aller"})")}},
                                    {"Demande", false, {action(R"({"outil":"demander"})")}}});
  struct Cas {
    int rang;
    std::string reponse;
    std::string etats;
  };
  // One expected outcome per rank: a deletion waits for its confirmation, a choice without actions
  // counts as done, a navigation is shown, and a tool that asks back is refused with its question
  // as the reply.
  for (const auto& c : std::vector<Cas>{{0, "⚠️ À confirmer : c'est une suppression.", "a_confirmer"},
                                        {1, "✅ Fait.", ""},
                                        {2, "👀 Voilà.", "navigation"},
                                        {3, "⚠️ Lequel ?", "refuse"}}) {
    SCOPED_TRACE(c.rang);
    // Reopens the exchange before each pass; otherwise the second rank would be refused as already
    // chosen.
    e.b.sql("UPDATE agent_choix SET pris = -1 WHERE discussion_id = " + std::to_string(suite));
    v = e.vue(e.post("/api/mangas/1/agent/choix/" + std::to_string(suite) + "/" + std::to_string(c.rang)));
    EXPECT_EQ(v["repliques"].back()["reponse"], c.reponse);
    EXPECT_EQ(etats(v["repliques"].back()), c.etats);
    // Only the navigation gives the client somewhere to go; the other ranks leave a JSON null.
    EXPECT_EQ(v["aller"], c.rang == 2 ? json::Json("#/m/1/histoire") : json::Json());
    // The tool that asks back offers two new choices on its reply; "question" stays null because
    // the sentence is already in "reponse".
    EXPECT_EQ(v["repliques"].back()["choix"].size(), c.rang == 3 ? 2u : 0u);
    EXPECT_EQ(v["repliques"].back()["question"], nullptr);
  }
}

}  // namespace

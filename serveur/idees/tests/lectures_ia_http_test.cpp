// The model readings over real sockets: each route family end to end against a fake model
// server over HTTP, and the database lock left free while a route waits for the model.
#include <gtest/gtest.h>

#include <thread>

#include "kit_test/faux_serveur.hpp"
#include "serveur/bord/tests/lectures_outils.hpp"
#include "serveur/ia/etat_mon_ia.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/tests/discussion_retenue.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"

namespace zarn::test {
namespace {

// One project with something to read for every route: a character with an idea and a link, a
// path answer, an open session with a notebook idea, an arc with a chapter.
struct Projet : BaseLectures {
  // Members are initialised from top to bottom and each one uses ids made above it, so the manga
  // must stay first, the characters before their link, and the session before the constructor's
  // note.
  std::int64_t m = manga("Braises");
  std::int64_t rin = fiche(m, "Rin");
  std::int64_t kael = fiche(m, "Kael");
  std::int64_t lien_id = lien(m, kael, rin);
  std::int64_t arc_id = arc(m, 1, {}, "Départ");
  std::int64_t seance_id = seance(m);
  Projet() {
    idee(m, "Rin a peur du feu", "canon", rin);
    // The inner call writes the idea first, and its id is what gets filed as the answer to that
    // path question.
    reponse(m, idee(m, "Il ment", "brouillon", rin), "heros.faiblesse");
    chapitre(arc_id, 1, "La forge");
    note(m, seance_id, "Rin trouve un sabre");
  }
  std::string base_chemin() const { return "/api/mangas/" + std::to_string(m); }
};

// One row of the tables below. `attendu` is looked up as a substring of the reply, so a row need
// not spell out ids or other fields that vary.
struct Lecture {
  // The label shown on failure. The first test also compares it with "résumé", through a
  // string_view because comparing two char pointers would compare addresses.
  const char* quoi;
  const char* methode;
  std::string chemin;
  std::string reponse;  // the model's text
  std::string attendu;  // a piece of the route's reply
  std::string corps{};  // the request's JSON body, when it takes one
};

// The chemins carry ids of the given project, so the rows only work against that project's
// database. Two of the three tests send these rows without their `corps`: a route that needs a
// body belongs in the second test's own list.
std::vector<Lecture> lectures(const Projet& p) {
  const auto b = p.base_chemin();
  const auto s = b + "/seance/" + std::to_string(p.seance_id);
  return {
      {"portrait", "POST", b + "/personnages/" + std::to_string(p.rin) + "/agent", R"({"texte":"Rin craint le feu."})",
       R"({"texte":"Rin craint le feu.","proposes":0})"},
      {"lien", "POST", b + "/relations/" + std::to_string(p.lien_id) + "/agent", R"({"texte":"Deux frères."})",
       R"({"texte":"Deux frères.","proposes":0})"},
      {"trous", "POST", b + "/histoire/chapitres/1/trous", R"({"points":[{"texte":"Pourquoi ment-il ?"}]})",
       R"({"genre":"point","texte":"Pourquoi ment-il ?")"},
      {"rebond", "POST", s + "/rebond", R"({"blocs":[{"type":"question","texte":"Quel sabre ?"}]})",
       R"([{"type":"question","texte":"Quel sabre ?"}])"},
      {"recap", "GET", s + "/recap", R"({"actions":[{"idee":1,"titre":"Le sabre"}]})", R"("titre":"Le sabre")"},
      {"résumé", "POST", b + "/resumes/arcs/" + std::to_string(p.arc_id), R"({"texte":"Un départ."})",
       R"("texte":"Un départ.")"},
      {"conseil", "POST", b + "/bord/conseil", R"({"titre":"Écris","pourquoi":"Pour avancer."})",
       R"({"titre":"Écris","pourquoi":"Pour avancer."})"},
  };
}

// Puts the text where a chat completion carries it, in choices[0].message.content. The writer
// escapes it, so a text that is itself JSON travels as a string and not as a nested object.
std::string reponse_openai(const std::string& contenu) {
  return json::ecrire(
      json::Json{{"choices", json::Json::array({json::Json{{"message", json::Json{{"content", contenu}}}}})}});
}

TEST(LecturesHttp, ContreUnFauxServeurDeModeles) {
  // Done before any provider is created, so that variables set on the machine do not steer the
  // test.
  effacer_variables_fournisseurs();
  Projet p;
  for (const auto& l : lectures(p)) {
    // A new fake server for each row keeps the request count and requetes()[0] tied to that row
    // alone.
    FauxServeur faux;
    faux.repondre("POST", "/v1/chat/completions", ReponseScriptee::json(reponse_openai(l.reponse)));
    auto f = creer_fournisseur(GenreFournisseur::Openai, "sk-test");
    // Sends the provider to the fake server but keeps the profile's own path, which has to match
    // the path scripted above.
    f->adresse = faux.adresse() + std::string(profil_fournisseur(GenreFournisseur::Openai).chemin);
    EtatServeur etat = p.etat_serveur();
    etat.agent = f;
    ServeurEssai serveur(routeur_api(etat));
    // The project is shared by all the rows and its exchanges pile up, so only the difference
    // around one request means anything.
    const auto avant = p.discussions();
    const auto r = serveur.envoyer(serveur.requete(l.methode, l.chemin));
    ASSERT_EQ(r.statut, 200) << l.quoi << " : " << r.corps;
    EXPECT_NE(r.corps.find(l.attendu), std::string::npos) << l.quoi << " : " << r.corps;
    // Must be an ASSERT: the next step indexes the first recorded request.
    ASSERT_EQ(faux.nombre_requetes(), 1u) << l.quoi;
    const auto envoye = lire_json(faux.requetes()[0].corps);
    // The prompt is two messages, and the second one opens with the manga's title.
    EXPECT_EQ(envoye["messages"].size(), 2u) << l.quoi;
    EXPECT_TRUE(envoye["messages"][1]["content"].get<std::string>().starts_with("Manga : Braises")) << l.quoi;
    // Every reading but the summary keeps its exchange.
    EXPECT_EQ(p.discussions() - avant, std::string_view(l.quoi) == "résumé" ? 0 : 1) << l.quoi;
  }
}

// Models often wrap the object in a code fence with words around it: every route whose reader
// expects JSON reads it all the same, the agent's own reader included, whether the call goes to
// the provider or to the author's own account.
TEST(LecturesHttp, ReponseEnClotureEntoureeDeMots) {
  effacer_variables_fournisseurs();
  Projet p;
  const auto b = p.base_chemin();
  const std::string m = std::to_string(p.m);
  auto toutes = lectures(p);
  // These rows run only in this test, the one that sends `corps` along with the request.
  const std::vector<Lecture> autres = {
      {"résumé de fiche", "POST", b + "/resumes/fiches/" + std::to_string(p.rin), R"({"texte":"Rin, l'apprentie."})",
       R"("texte":"Rin, l'apprentie.")"},
      {"relecture", "POST", b + "/bible/relire", R"({"texte":"Un fait.","faits":[{"texte":"Le ciel est vert."}]})",
       R"("texte":"Un fait.")"},
      {"aide", "POST", "/api/aide", R"({"texte":"Rin vient du port."})",
       R"({"texte":"Rin vient du port.","proposes":0})",
       R"({"manga_id":)" + m + R"(,"lieu":"Fiche","echanges":[{"de_l_auteur":true,"texte":"D'où vient Rin ?"}]})"},
      {"noms", "POST", b + "/noms", R"({"noms":["Kai","Mei"]})", R"({"noms":["Kai","Mei"]})",
       R"({"texte":"Une épée","genre":"univers"})"},
      {"directions", "POST", b + "/univers/styles/ia/directions",
       R"({"directions":[{"titre":"Encre","consigne":"Des traits noirs."}]})", R"("titre":"Encre")"},
      {"agent du pouvoir", "POST", b + "/pouvoir/agent", R"({"texte":"Quel est son prix ?"})",
       R"("texte":"Quel est son prix ?")", "{}"},
      {"coach de campagne", "POST", b + "/campagne/coach", R"({"lignes":["Qui veut-il sauver ?"]})",
       R"({"lignes":["Qui veut-il sauver ?"],"par_l_ia":true})",
       R"({"mission":"premisse.phrase","reponse":"","genre":"piste","question":"Et ?"})"},
      {"agent", "POST", b + "/agent", R"({"texte":"Compris."})", R"("reponse":"Compris.")",
       R"({"message":"Que penses-tu de la suite ?","ecran":"#/m/)" + m + R"(/histoire","lieu":"Mode Histoire"})"},
  };
  toutes.insert(toutes.end(), autres.begin(), autres.end());
  for (const auto& l : toutes) {
    // Names the row in every failure below, so the checks need not repeat it.
    SCOPED_TRACE(l.quoi);
    FauxServeur faux;
    const auto reponse =
        ReponseScriptee::json(reponse_openai("Voici ma réponse :\n```json\n" + l.reponse + "\n```\nBonne écriture !"));
    // Both paths give the same reply: the first is the provider's, the second serves the account
    // reached through `mon_ia->base`. A route may use either one, and the single count below
    // covers both.
    faux.repondre("POST", "/v1/chat/completions", reponse);
    faux.repondre("POST", "/api/v1/chat/completions", reponse);
    auto f = creer_fournisseur(GenreFournisseur::Openai, "sk-test");
    f->adresse = faux.adresse() + std::string(profil_fournisseur(GenreFournisseur::Openai).chemin);
    auto coffre = std::make_shared<CoffreMemoire>();
    // The key goes into the in-memory vault before the state is created, so it is there whenever
    // the state looks for it.
    coffre->ecrire_coffre(ENTREE_MON_IA, "sk-or-test");
    auto mon_ia = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 0);
    mon_ia->base = faux.adresse();
    EtatServeur etat = p.etat_serveur();
    etat.agent = f;
    etat.mon_ia = mon_ia;
    ServeurEssai serveur(routeur_api(etat));
    const auto r = serveur.envoyer(
        serveur.requete(l.methode, l.chemin, l.corps,
                        l.corps.empty() ? EntetesTest{} : EntetesTest{{"Content-Type", "application/json"}}));
    ASSERT_EQ(r.statut, 200) << r.corps;
    EXPECT_NE(r.corps.find(l.attendu), std::string::npos) << r.corps;
    // One call in total: the wrapped reply is read at the first attempt, with no second request to
    // the model.
    EXPECT_EQ(faux.nombre_requetes(), 1u);
  }
}

// While a reading waits for the model, another request writes to the database and is answered.
TEST(LecturesHttp, LaBaseResteLibrePendantLAttente) {
  Projet p;
  for (const auto& l : lectures(p)) {
    // Stands in for the model inside the process and keeps its reply back until relacher() is
    // called.
    auto retenue = std::make_shared<DiscussionRetenue>(l.reponse);
    EtatServeur etat = p.etat_serveur();
    etat.agent = retenue;
    ServeurEssai serveur(routeur_api(etat));
    // Written by the thread below, so it must outlive it and may be read only after join().
    ReponseTest lente;
    std::thread attente([&] { lente = serveur.envoyer(serveur.requete(l.methode, l.chemin)); });
    const bool appelee = retenue->attendre_appel();
    // Not an ASSERT: leaving the test here would destroy a thread that is still joinable, which
    // ends the whole program.
    EXPECT_TRUE(appelee) << l.quoi;
    if (appelee) {
      // Sent while the first route is still held at the model. If that route kept the database
      // lock, this write could not be answered, since the release only comes afterwards.
      const auto pendant = serveur.envoyer(serveur.requete(
          "POST", "/api/mangas/" + std::to_string(p.m) + "/seance/" + std::to_string(p.seance_id) + "/pistes",
          R"({"texte":"Une piste"})", {{"Content-Type", "application/json"}}));
      EXPECT_EQ(pendant.statut, 200) << l.quoi << " : " << pendant.corps;
    }
    // Runs even when the call was never seen, and before join(), which could otherwise wait
    // forever for a held reply.
    retenue->relacher();
    attente.join();
    EXPECT_EQ(lente.statut, 200) << l.quoi << " : " << lente.corps;
  }
}

}  // namespace
}  // namespace zarn::test

/*
 * Checks the style directions for the world map at three levels: the exact system prompt, the
 * lenient reading of the model's reply, and the route with a scripted chat object. The prompt's
 * fixed parts are spelled out again here, so a changed word or line break in the product fails the
 * comparison. The route test looks the handler up in the router and calls it directly, with no
 * socket involved.
 */
#include "serveur/lectures/directions.hpp"

#include <gtest/gtest.h>

#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::carte_monde {
namespace {

// The leading newline ends the heading's line and the two at the end leave a blank line before the
// manga's context; the expected prompts are plain concatenations, so these breaks count.
constexpr std::string_view TACHE =
    "\nL'auteur a importé la carte de son monde. Propose 4 DIRECTIONS de style visuel pour la redessiner, adaptées "
    "à son manga (genre, ton, monde). Chaque direction : un titre court (3 à 6 mots) et une consigne précise pour un "
    "modèle d'images (couleurs, matière, trait, ambiance), sans changer la géographie, sans texte sur l'image. Ce "
    "sont des propositions : l'auteur choisit, il garde toujours son original.\n\n";
// Starts with a newline because the context before it already ends with one: together they make
// the blank line ahead of the answer's format.
constexpr std::string_view FORMAT =
    "\nRéponds uniquement par un objet JSON, sans rien autour "
    ":\n{\"directions\":[{\"titre\":\"…\",\"consigne\":\"…\"}]}";

// Goes through the JSON writer, so the text is escaped properly; gives one object, and the caller
// adds commas and the surrounding array.
std::string direction(std::string titre, std::string consigne) {
  return json::ecrire(json::Json{{"titre", titre}, {"consigne", consigne}});
}

// An empty world adds nothing, not even a blank line; otherwise a blank line comes first and each
// world line ends with a newline.
TEST(DirectionsStyle, ConsigneSystemeAvecEtSansMonde) {
  EXPECT_EQ(consigne_directions("Manga : Atlas", {}),
            "# STYLES DE LA CARTE DU MONDE" + std::string(TACHE) + "Manga : Atlas\n" + std::string(FORMAT));
  EXPECT_EQ(consigne_directions("Manga : Atlas", {"## L'univers", "- Port"}),
            "# STYLES DE LA CARTE DU MONDE" + std::string(TACHE) + "Manga : Atlas\n\n## L'univers\n- Port\n" +
                std::string(FORMAT));
}

TEST(DirectionsStyle, LectureDeLaReponse) {
  std::string huit;
  // Eight directions, T0 to T7, with a comma before all but the first; the reader must keep the
  // first six, T0 to T5.
  for (int i = 0; i < 8; ++i) huit += (i ? "," : "") + direction("T" + std::to_string(i), "C");
  struct Cas {
    std::string reponse;
    std::vector<std::string> titres;  // empty: refused with `erreur`
    std::string erreur;
  };
  // The JSON is found inside prose and a code fence, even with a stray brace after it. A blank
  // title or instruction only drops its own entry, and the reply is refused as "aucune direction"
  // when none is left. A missing or mistyped field is not skipped that way: it makes the reply
  // unreadable.
  const Cas cas[] = {
      {"Voici :\n```json\n{\"directions\":[" + direction("Encre", "Sumi") + "]}\n``` Bonne chance {", {"Encre"}, ""},
      {"{\"directions\":[" + huit + "]}", {"T0", "T1", "T2", "T3", "T4", "T5"}, ""},
      {"{\"directions\":[" + direction("   ", "x") + "," + direction("Garde", " y ") + "]}", {"Garde"}, ""},
      {"{\"directions\":[]}", {}, "aucune direction"},
      {"{\"directions\":[" + direction("a", " ") + "]}", {}, "aucune direction"},
      {"{\"styles\":[]}", {}, "réponse illisible"},
      {R"({"directions":[{"titre":"a","consigne":3}]})", {}, "réponse illisible"},
      {R"({"directions":[{"titre":"a"}]})", {}, "réponse illisible"},
      {"pas de JSON du tout", {}, "réponse illisible"},
  };
  for (const auto& k : cas) {
    auto r = lire_directions(k.reponse);
    if (k.titres.empty()) {
      ASSERT_FALSE(r) << k.reponse;
      EXPECT_EQ(r.error(), Erreur::agent(k.erreur)) << k.reponse;
      continue;
    }
    ASSERT_TRUE(r) << k.reponse;
    std::vector<std::string> titres;
    for (const auto& d : r->directions) titres.push_back(d.titre);
    EXPECT_EQ(titres, k.titres);
  }
  // Over-long fields are cut, not refused: 100 characters of title become 80 and 700 of
  // instruction become 600, with no ellipsis added.
  auto r = lire_directions("{\"directions\":[" + direction(std::string(100, 't'), std::string(700, 'c')) + "]}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->directions[0].titre, std::string(80, 't'));
  EXPECT_EQ(r->directions[0].consigne, std::string(600, 'c'));
  EXPECT_EQ(r->directions[0].consigne.size(), 600u);
}

TEST(DirectionsStyle, Route) {
  test::BaseProjets b;
  const auto m = b.manga("Atlas");
  // This sheet is what makes the universe section appear in the prompt checked below.
  b.sql("INSERT INTO lore_fiche (manga_id, genre, nom, resume) VALUES (" + std::to_string(m) +
        ", 'lieu', 'Port-Brume', 'un port')");
  auto agent = std::make_shared<test::DiscussionScriptee>();
  agent->repondre("{\"directions\":[" + direction(" Encre ", "Sumi") + "]}");
  EtatServeur etat;
  etat.base = b.base;
  etat.agent = agent;
  // Built after etat.agent is set, since the handlers copy the state when they are registered.
  const auto routeur = routeur_api(etat);
  // Plays the server's part: finds the route, passes on the parameters taken from the path, and
  // calls the handler. The path must match a route, because the handler pointer is dereferenced
  // unchecked.
  auto appeler = [&](std::string chemin) {
    auto t = routeur.trouver(http::Methode::Post, chemin);
    http::Requete q;
    q.methode = http::Methode::Post;
    q.chemin = chemin;
    q.parametres = t.parametres;
    return (*t.gestionnaire)(q);
  };
  auto r = appeler("/api/mangas/" + std::to_string(m) + "/univers/styles/ia/directions");
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"directions":[{"titre":"Encre","consigne":"Sumi"}]})");
  const auto appels = agent->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  const auto& messages = appels[0].messages;
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].role, "system");
  EXPECT_TRUE(messages[0].content.starts_with("# STYLES DE LA CARTE DU MONDE\n"));
  EXPECT_NE(messages[0].content.find("Manga : Atlas\n\n## L'univers (lore de l'auteur, à respecter)\n"),
            std::string::npos);
  EXPECT_NE(messages[0].content.find("Port-Brume"), std::string::npos);
  EXPECT_EQ(messages[1], (MessageIa{"user", "Propose-moi des styles pour ma carte."}));

  test::attendre_erreur(appeler("/api/mangas/999/univers/styles/ia/directions"), 404, "introuvable",
                        "Cet élément n'existe pas ou plus.");
  // Still one call: the unknown manga was refused before the model was asked.
  EXPECT_EQ(agent->appels().size(), 1u);

  agent->echouer(Erreur::quota_atteint());
  EXPECT_EQ(appeler("/api/mangas/" + std::to_string(m) + "/univers/styles/ia/directions").statut, 429);

  // Without a chat object the database is not even looked at.
  etat.agent = nullptr;
  // A new router is needed: the first one's handlers still hold the scripted chat object, whatever
  // etat.agent says now.
  const auto sans_agent = routeur_api(etat);
  auto t = sans_agent.trouver(http::Methode::Post, "/api/mangas/999/univers/styles/ia/directions");
  http::Requete q;
  q.methode = http::Methode::Post;
  q.parametres = t.parametres;
  // Manga 999 does not exist either, so 503 instead of 404 shows which check comes first.
  EXPECT_EQ((*t.gestionnaire)(q).statut, 503);
}

}  // namespace
}  // namespace zarn::carte_monde

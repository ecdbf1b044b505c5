// The power agent: the exact messages it sends, the lenient reading of the model's reply, the
// route with a scripted chat object, and one exchange with a fake model server over HTTP.
#include "serveur/lectures/pouvoir_agent.hpp"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "serveur/memoire/memoire_agent.hpp"
#include "types/texte.hpp"

#include "kit_test/faux_serveur.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/tests/discussion_scriptee.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "types/json_direct.hpp"
#include "types/pouvoir/corps.hpp"
#include "types/pouvoir/prompt.hpp"

namespace zarn::test {
namespace {

// The task text closes the system message; its words are the product's, read from there.
const std::string TACHE(TACHE_AGENT_POUVOIR);

// Lists the skills in the order their headings stand in the system message, so a test can check
// both the choice and the order. The pattern accepts lower-case letters and hyphens only: a
// heading with a digit or an accent would not be counted.
std::vector<std::string> skills_ecrits(const std::string& systeme) {
  std::vector<std::string> noms;
  const std::regex motif("===== skill : ([a-z-]+) =====\n");
  for (auto it = std::sregex_iterator(systeme.begin(), systeme.end(), motif); it != std::sregex_iterator(); ++it)
    noms.push_back((*it)[1]);
  return noms;
}

// Ends each line with a newline, the way the section is laid out in the prompt, so that its size
// can be compared with the memory's limit.
std::string texte_de(const std::vector<std::string>& lignes) {
  std::string t;
  for (const auto& l : lignes) t += l + "\n";
  return t;
}

// The sentence that replaces a blank message. It is also the query for the memory in that case, so
// the expected memory must be computed from it and not from the blanks.
constexpr std::string_view MESSAGE_DEFAUT = "Aide-moi à avancer sur mon système de pouvoir.";

// Gives the tests the two things a prompt is made of: the context as the route would load it, and
// the agent's memory computed apart, as the value to compare with.
struct Agent : BasePouvoir {
  Agent() { sql(PROJET_COMPLET); }
  // The message is needed already at loading: messages_agent_pouvoir gets no connection, so
  // whatever depends on the question must be in the context by then. A test has to pass the same
  // message to both calls.
  ContexteAgentPouvoir contexte(std::int64_t manga = 1, std::string message = "") const {
    return sous_verrou([&](Connexion& c) {
             return charger_contexte_agent_pouvoir(c, manga, DemandePouvoir{std::move(message), "", std::nullopt});
           })
        .value();
  }
  // Computed with the power systems omitted, like the memory in the prompt, which has their
  // section just above. The message must be given trimmed, as the expected prompts show.
  std::string memoire(std::string_view message, std::int64_t manga = 1) const {
    return sous_verrou([&](Connexion& c) {
             return memoire_agent(c, manga, "Mode Système de pouvoir", message, std::nullopt, PouvoirsEnMemoire::Omis);
           })
        .value();
  }
};

TEST(MessagesAgentPouvoir, SansSystemeNiMemoire) {
  Agent b;
  b.sql("INSERT INTO manga (id, titre) VALUES (5, 'Vierge')");
  // Blanks alone count as no message, and system 4 is not among this manga's systems, so the user
  // message gets no prefix.
  const auto messages = messages_agent_pouvoir(b.contexte(5), DemandePouvoir{"  \n ", "", 4});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].role, "system");
  EXPECT_TRUE(messages[0].content.starts_with(
      "Tu es l'agent de Zarn, co-scénariste d'un auteur de manga débutant. Tes instructions sont les skills "
      "ci-dessous.\n\n===== skill : respect-de-l-auteur =====\n"));
  // Fixes the order of the end of the prompt: task, title, the sentence for a manga without a
  // system, then the memory cut to 3000 characters and closed by a newline.
  EXPECT_TRUE(messages[0].content.ends_with(TACHE +
                                            "\n\nManga : Vierge\n\n"
                                            "Aucun système de pouvoir pour l'instant : la vision est à découvrir.\n"
                                            "\n## Ce que tu sais du reste du manga\n" +
                                            couper_texte(b.memoire(MESSAGE_DEFAUT, 5), 3000) + "\n"))
      << messages[0].content.substr(messages[0].content.size() - 400);
  EXPECT_EQ(messages[1], (MessageIa{"user", "Aide-moi à avancer sur mon système de pouvoir."}));
}

// A request with everything filled in: a known system, a step too long to keep whole, blanks
// around the message, and two notes in the project's memory.
TEST(MessagesAgentPouvoir, PrefixesSectionEtMemoire) {
  Agent b;
  // The second note comes first in the prompt: notes are listed from the newest to the oldest.
  b.sql("INSERT INTO agent_memo (manga_id, texte) VALUES (1, 'Rin ne tue jamais'), (1, 'Le vent vient des morts')");
  // 66 characters, cut to 40 in the prefix: the six of "Étape " and 34 of the 60 letters. The
  // count is in characters, since the accented capital takes two bytes in UTF-8.
  const std::string etape = "Étape " + std::string(60, 'e');
  const std::string demande = " Mon héros a un pouvoir de feu, quelle limite ? ";
  const auto x = b.contexte(1, demande);
  const auto messages = messages_agent_pouvoir(x, DemandePouvoir{demande, etape, 1});
  // The prefixes come in a fixed order, system then step, and the message follows with its outer
  // blanks removed.
  EXPECT_EQ(messages[1].content, "[Système regardé : Souffle] [Étape du parcours : Étape " + std::string(34, 'e') +
                                     "] Mon héros a un pouvoir de feu, quelle limite ?");
  // The keywords of the message and the power screen choose the skills.
  EXPECT_EQ(skills_ecrits(messages[0].content), (std::vector<std::string>{"respect-de-l-auteur", "pedagogie-debutant",
                                                                          "systeme-de-pouvoirs", "tovik-personnages"}));
  const auto& s = messages[0].content;
  // Uses the prompt's own limit of 6000; with another one a long section would be cut elsewhere
  // and the search below would miss it.
  const auto section = section_systemes_pouvoir(x.etat, 6000);
  ASSERT_FALSE(section.empty());
  std::string lignes;
  for (const auto& l : section) lignes += l + "\n";
  EXPECT_NE(s.find(TACHE + "\n\nManga : Les Braises\n\n" + lignes +
                   "\n## Ce que tu sais du reste du manga\n"
                   "## Ce que tu as retenu (mémoire du projet, à respecter)\n- Le vent vient des morts\n- Rin ne tue "
                   "jamais\n\n"),
            std::string::npos);
  // The memory is the agent's own on the power screen without the power section, which the
  // prompt has above it: the notes, then the screen context; cut to 3000 in all.
  const auto memoire = s.substr(s.rfind("## Ce que tu sais du reste du manga\n") + 36);
  // The text under test starts 36 bytes after the last such heading, the length of the heading
  // with its newline; changing the heading's words means changing that number too.
  EXPECT_TRUE(
      memoire.starts_with("## Ce que tu as retenu (mémoire du projet, à respecter)\n- Le vent vient des morts\n"
                          "- Rin ne tue jamais\n\n"))
      << memoire;
  // The section's first line serves as its mark: found here, it would mean that the power systems
  // also take up room in the memory.
  EXPECT_EQ(memoire.find(section.front()), std::string::npos) << memoire;
  EXPECT_EQ(memoire, couper_texte(b.memoire("Mon héros a un pouvoir de feu, quelle limite ?"), 3000) + "\n");

  // A system of another manga names nothing.
  EXPECT_EQ(messages_agent_pouvoir(x, DemandePouvoir{"m", " ", 3})[1].content, "m");
}

// However long the power section, the passages that speak of the author's question keep their
// room in the memory's 3000 characters, and the section is in the prompt once.
TEST(MessagesAgentPouvoir, LaMemoireGardeLesPassagesDeLaQuestion) {
  Agent b;
  // Forty rules with 120 letters each make 4800 characters before their labels, more than the
  // whole memory may hold.
  for (int i = 0; i < 40; ++i)
    b.sql("INSERT INTO pouvoir_regle (systeme_id, donnees) VALUES (1, '{\"id\":0,\"systeme_id\":0,\"texte\":\"Règle " +
          std::to_string(i) + " : " + std::string(120, 'r') + "\",\"sorte\":\"regle\"}')");
  // Shares "cloche" and "Verrebrune" with the question, which is what lets the memory pick it out.
  b.sql(
      "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (1, 'La cloche de Verrebrune sonne quand un souffle "
      "ment', 'auteur', 'canon')");
  const std::string question = "Que faire de la cloche de Verrebrune ?";
  const auto x = b.contexte(1, question);
  // Guards the test itself: with a shorter section, the idea would fit in the memory anyway and
  // the check below would prove nothing.
  ASSERT_GT(texte_de(section_systemes_pouvoir(x.etat, 6000)).size(), 3000u);
  const auto s = messages_agent_pouvoir(x, DemandePouvoir{question, "", std::nullopt})[0].content;
  // Searches only from the memory's heading on, so a match elsewhere in the prompt cannot satisfy
  // the check.
  const auto memoire = s.substr(s.rfind("## Ce que tu sais du reste du manga\n"));
  EXPECT_NE(memoire.find("La cloche de Verrebrune sonne quand un souffle ment"), std::string::npos) << memoire;
  const std::string regle = "Règle 0 : ";
  // The first and last positions are the same, so the rule is not written a second time in the
  // memory.
  EXPECT_EQ(s.find(regle), s.rfind(regle));
}

// Each row gives a raw reply, the known systems and the system of the request. A reply that can be
// read is compared through its JSON form, which checks all the fields and their defaults at once;
// a refused one is compared by its error text.
TEST(LireReponseAgentPouvoir, LecturesEtRefus) {
  EtatPouvoir etat;
  // One name begins with the other, so matching must be on the whole name. Articles, case and
  // repeated spaces are ignored: "La magie" finds 1 and "MAGIE  noire" finds 2.
  etat.systemes = {Systeme{.id = 1, .nom = "Magie"}, Systeme{.id = 2, .nom = "Magie noire"}};
  EtatPouvoir un;
  un.systemes = {Systeme{.id = 7, .nom = "Souffle"}};
  // Longer than the 1500 characters kept from a reply written in prose.
  const std::string prose(2000, 'p');
  struct Cas {
    const char* quoi;
    std::string reponse;
    const EtatPouvoir* etat;
    std::optional<std::int64_t> defaut;
    std::string attendu;  // the reply written back, or the Agent error's text
  };
  // Prose becomes the text, but a reply that opens with a brace and does not parse is refused. A
  // question alone is enough; nothing usable gives "réponse vide". A proposal without a known
  // system takes the request's, else the only system there is, else null: with two systems and no
  // request, no guess is made. An unknown kind becomes a reformulation. The limit of four counts
  // kept proposals: three unusable entries are skipped first, then "1" to "4" stay.
  const Cas cas[] = {
      {"prose",
       "  " + prose + " ",
       &etat,
       {},
       R"({"texte":")" + std::string(1500, 'p') + R"(","question":null,"propositions":[]})"},
      {"commence par { sans JSON", "{pas du json", &etat, {}, "réponse illisible"},
      {"vide", "   ", &etat, {}, "réponse illisible"},
      {"tableau seul", R"([1,2])", &etat, {}, R"({"texte":"[1,2]","question":null,"propositions":[]})"},
      {"dans une clôture",
       "Voici :\n```json\n{\"texte\":\" Bien. \"}\n```\nVoilà.",
       &etat,
       {},
       R"({"texte":"Bien.","question":null,"propositions":[]})"},
      {"question seule",
       R"({"question":" Et le coût ? "})",
       &etat,
       {},
       R"({"texte":"","question":"Et le coût ?","propositions":[]})"},
      {"texte blanc", R"({"texte":"   "})", &etat, {}, "réponse vide"},
      {"texte non chaîne", R"({"texte":3,"question":""})", &etat, {}, "réponse vide"},
      {"systèmes par nom",
       R"({"propositions":[{"texte":"a","systeme":"La magie"},{"texte":"b","systeme":"MAGIE  noire"},
         {"texte":"c","systeme":"Inconnu"},{"texte":"d"}]})",
       &etat, 2,
       R"({"texte":"","question":null,"propositions":[)"
       R"({"id":0,"systeme_id":1,"sorte":"reformulation","nom":"","texte":"a","etat":"attente"},)"
       R"({"id":0,"systeme_id":2,"sorte":"reformulation","nom":"","texte":"b","etat":"attente"},)"
       R"({"id":0,"systeme_id":2,"sorte":"reformulation","nom":"","texte":"c","etat":"attente"},)"
       R"({"id":0,"systeme_id":2,"sorte":"reformulation","nom":"","texte":"d","etat":"attente"}]})"},
      {"seul système par défaut",
       R"({"propositions":[{"texte":"a","sorte":"Coût"},{"texte":"b","sorte":"Règle","nom":" N "}]})",
       &un,
       {},
       R"({"texte":"","question":null,"propositions":[)"
       R"({"id":0,"systeme_id":7,"sorte":"cout","nom":"","texte":"a","etat":"attente"},)"
       R"({"id":0,"systeme_id":7,"sorte":"regle","nom":"N","texte":"b","etat":"attente"}]})"},
      {"sortes pliées",
       R"({"propositions":[{"texte":"a","sorte":"Contre-pouvoir"},{"texte":"b","sorte":" SCHÉMA "}]})",
       &etat,
       {},
       R"({"texte":"","question":null,"propositions":[)"
       R"({"id":0,"systeme_id":null,"sorte":"reformulation","nom":"","texte":"a","etat":"attente"},)"
       R"({"id":0,"systeme_id":null,"sorte":"schema","nom":"","texte":"b","etat":"attente"}]})"},
      {"quatre au plus, éléments sautés",
       R"({"texte":"t","propositions":[1,{"nom":"sans texte"},{"texte":" "},
         {"texte":"1"},{"texte":"2"},{"texte":"3"},{"texte":"4"},{"texte":"5"},{"texte":"6"}]})",
       &un,
       {},
       R"({"texte":"t","question":null,"propositions":[)"
       R"({"id":0,"systeme_id":7,"sorte":"reformulation","nom":"","texte":"1","etat":"attente"},)"
       R"({"id":0,"systeme_id":7,"sorte":"reformulation","nom":"","texte":"2","etat":"attente"},)"
       R"({"id":0,"systeme_id":7,"sorte":"reformulation","nom":"","texte":"3","etat":"attente"},)"
       R"({"id":0,"systeme_id":7,"sorte":"reformulation","nom":"","texte":"4","etat":"attente"}]})"},
  };
  for (const auto& c : cas) {
    auto r = lire_reponse_agent_pouvoir(c.reponse, *c.etat, c.defaut);
    if (r)
      EXPECT_EQ(texte_json(*r), c.attendu) << c.quoi;
    else
      EXPECT_EQ(r.error(), Erreur::agent(c.attendu)) << c.quoi;
  }
}

// Takes the route from the request's body to the saved proposals: the reader's id 0 must be
// replaced by a real row id, and a refusal must save nothing.
TEST(RouteAgentPouvoir, AvecUneDiscussionScriptee) {
  Agent b;
  auto ia = std::make_shared<DiscussionScriptee>();
  const auto agent = [&](const std::string& corps, std::int64_t manga = 1, DiscussionPartagee d = {}) {
    return b.poster("/api/mangas/" + std::to_string(manga) + "/pouvoir/agent", corps, "application/json",
                    d ? d : DiscussionPartagee(ia));
  };
  // The first proposal names no system and the second an unknown one, so both fall back on system
  // 1 from the request.
  ia->repondre(R"({"texte":"Pense au prix.","propositions":[{"sorte":"limite","texte":"Il s'essouffle."},
    {"sorte":"reformulation","texte":"Le vent comme dette.","systeme":"Ailleurs"}]})");
  auto r = agent(R"({"systeme_id":1})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The two proposals are inserted in the order of the reply, so they hold the last two ids, id -
  // 1 and id.
  const auto id = b.entier("SELECT max(id) FROM pouvoir_proposition");
  EXPECT_EQ(
      r.corps,
      R"({"texte":"Pense au prix.","question":null,"propositions":[)"
      R"({"id":)" +
          std::to_string(id - 1) +
          R"(,"systeme_id":1,"sorte":"limite","nom":"","texte":"Il s'essouffle.","etat":"attente"},)"
          R"({"id":)" +
          std::to_string(id) +
          R"(,"systeme_id":1,"sorte":"reformulation","nom":"","texte":"Le vent comme dette.","etat":"attente"}]})");
  ASSERT_EQ(ia->appels().size(), 1u);
  EXPECT_EQ(ia->appels()[0].taille, TailleModele::Grand);
  // The request had no message: the default sentence is sent, still with the prefix of the system
  // being viewed.
  EXPECT_EQ(ia->appels()[0].messages[1].content,
            "[Système regardé : Souffle] Aide-moi à avancer sur mon système de pouvoir.");

  // Another manga's system as the default: only the reformulation keeps its place, without a system.
  ia->repondre(R"({"propositions":[{"sorte":"cout","texte":"x"},{"texte":"reformulée"}]})");
  auto ailleurs = agent(R"({"systeme_id":3,"message":"m"})");
  ASSERT_EQ(ailleurs.statut, 200);
  // The cost proposal is neither saved nor returned, so the author never sees an entry without a
  // row behind it.
  EXPECT_EQ(corps_json(ailleurs)["propositions"].size(), 1u);
  EXPECT_EQ(corps_json(ailleurs)["propositions"][0]["systeme_id"], nullptr);

  // Counted after the successful exchanges and before the refusals, so that the final comparison
  // covers the refusals alone.
  const auto avant = b.entier("SELECT count(*) FROM pouvoir_proposition");
  struct Refus {
    std::function<void()> scenario;
    std::string corps;
    std::int64_t manga;
    int statut;
    const char* code;
  };
  // Each scenario queues what the model will do just before its request. The last row queues
  // nothing, because an unknown manga must be refused before the model is asked.
  const Refus refus[] = {
      {[&] { ia->repondre("{illisible"); }, "{}", 1, 502, "agent_muet"},
      {[&] { ia->repondre(R"({"texte":" "})"); }, "{}", 1, 502, "agent_muet"},
      {[&] { ia->echouer(Erreur::quota_atteint()); }, "{}", 1, 429, "quota_atteint"},
      {[] {}, "{}", 77, 404, "introuvable"},
  };
  for (const auto& c : refus) {
    c.scenario();
    auto rep = agent(c.corps, c.manga);
    EXPECT_EQ(rep.statut, c.statut) << c.code;
    EXPECT_EQ(corps_json(rep)["code"], c.code);
  }
  // All the scripted replies were used, so the three failures above did come from the model's
  // answer and not from an earlier check.
  EXPECT_EQ(ia->restantes(), 0u);
  EXPECT_EQ(b.entier("SELECT count(*) FROM pouvoir_proposition"), avant);
  // Without a chat object: 503 before any work; a malformed body is refused by the reader first.
  auto sans = b.poster("/api/mangas/77/pouvoir/agent", "{}");
  EXPECT_EQ(sans.statut, 503);
  // The chat object is present here, so 422 comes from the body alone: message must be a string.
  EXPECT_EQ(agent(R"({"message":1})").statut, 422);
}

TEST(RouteAgentPouvoir, ContreUnFauxServeurDeModeles) {
  effacer_variables_fournisseurs();
  Agent b;
  FauxServeur faux;
  // The reply's content is itself JSON inside a string: the client unwraps the provider's envelope
  // first, then the agent reads the text and question from within.
  faux.repondre("POST", "/v1/chat/completions",
                ReponseScriptee::json(json::Json{
                    {"choices",
                     json::Json::array({json::Json{
                         {"message", json::Json{{"content", R"({"texte":"Quel prix ?","question":"Qui paie ?"})"}}}}})}}
                                          .dump()));
  auto f = creer_fournisseur(GenreFournisseur::Openai, "sk-test");
  // Only the address changes, with the provider's own path kept at its end, so the real client
  // code builds and sends the request. That path must be the one scripted on the fake server.
  f->adresse = faux.adresse() + std::string(profil_fournisseur(GenreFournisseur::Openai).chemin);
  auto r = b.poster("/api/mangas/1/pouvoir/agent", R"({"message":"Aide"})", "application/json", f);
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(r.corps, R"({"texte":"Quel prix ?","question":"Qui paie ?","propositions":[]})");
  ASSERT_EQ(faux.nombre_requetes(), 1u);
  const auto envoye = lire_json(faux.requetes()[0].corps);
  // Read from the body that was really sent: with no system and no step in the request, the
  // message goes out without a prefix.
  EXPECT_EQ(envoye["messages"][1]["content"], "Aide");
  EXPECT_NE(envoye["messages"][0]["content"].get<std::string>().find("AGENT DU MODE SYSTÈME DE POUVOIR"),
            std::string::npos);
}

}  // namespace
}  // namespace zarn::test

// Help and name suggestions with the scripted chat object on a real database: the small model,
// the messages sent, what is stored (proposals and the exchange only with a project) and the
// reading of proposed names.
#include <gtest/gtest.h>

#include "serveur/agent/aide.hpp"
#include "serveur/agent/fil.hpp"
#include "serveur/agent/noms.hpp"
#include "serveur/agent/tests/agent_scripte.hpp"

using namespace zarn;
using namespace zarn::agent;
using test::DiscussionScriptee;

namespace {

using Essai = test::AgentScripte;

// Gives the place two lines on purpose: the prompt must carry both, while the stored exchange
// keeps just the first, "Fiche de Rin". The language is left at its default, so a test that needs
// another one sets it afterwards.
DemandeAide aide(std::optional<std::int64_t> manga, std::vector<EchangeAide> echanges) {
  DemandeAide d;
  d.manga_id = manga;
  d.lieu = "Fiche de Rin\nson passé";
  d.echanges = std::move(echanges);
  return d;
}

// Fixes the order of the refusals: missing model, then blank question, then unknown project.
TEST(Aide, RefusAvantLeModele) {
  Essai e;
  e.etat.agent = nullptr;
  // Without a model the blank question is not even looked at.
  EXPECT_EQ(demander_aide(e.etat, aide(e.b.manga, {{true, "  "}})).error(), Erreur::cle_agent());
  e.etat.agent = e.modele;
  // The last turn decides. "Bonjour" before it does not rescue a question made of a space and a
  // newline.
  EXPECT_EQ(demander_aide(e.etat, aide(e.b.manga, {{true, "Bonjour"}, {true, " \n"}})).error(),
            Erreur::refuse("Écris d'abord ta question."));
  EXPECT_EQ(demander_aide(e.etat, aide(e.b.manga, {})).error(), Erreur::refuse("Écris d'abord ta question."));
  // The question is valid here, so the error can come from the project lookup alone; the fixture
  // creates two mangas and 99 is neither.
  EXPECT_EQ(demander_aide(e.etat, aide(99, {{true, "Qui ?"}})).error(), Erreur::introuvable());
  // The model was put back before the last three requests, so an empty call list shows that each
  // of them was refused before any call.
  EXPECT_TRUE(e.modele->appels().empty());
}

TEST(Aide, AvecProjetPropositionsEtEchange) {
  Essai e;
  // The reply is scripted before the request. Its single fact accounts for both the count of 1 in
  // the result and the one proposed row in the database.
  e.modele->repondre(
      R"({"texte":"Rin vient du port.","faits":[{"classe":"personnages","texte":"Rin vient du port","source":"[chapitre 1]"}],)"
      R"("contradictions":[]})");
  std::vector<EchangeAide> echanges;
  echanges.push_back({false, "Bonjour, je suis l'agent."});  // an agent turn first: never sent first
  // Even k are author turns and odd k agent turns, with k = 5 a blank one that must not be sent.
  // With the opening turn and the final question, 31 turns go in, more than the prompt accepts.
  for (int k = 0; k < 29; ++k) echanges.push_back({k % 2 == 0, k == 5 ? "  " : "tour " + std::to_string(k)});
  // The spaces around the question must be gone both from the last message sent and from the
  // stored row.
  echanges.push_back({true, " D'où vient Rin ? "});
  auto d = aide(e.b.manga, echanges);
  d.langue = "de";
  const auto r = demander_aide(e.etat, d).value();
  EXPECT_EQ(r.texte, "Rin vient du port.");
  EXPECT_EQ(r.proposes, 1u);
  const auto appels = e.modele->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  const auto& m = appels[0].messages;
  EXPECT_NE(m[0].content.find(TACHE_AIDE), std::string::npos);
  EXPECT_NE(m[0].content.find("\n\nÉcran de l'auteur (le lieu) :\nFiche de Rin\nson passé\n\nManga : Essai"),
            std::string::npos);
  EXPECT_TRUE(m[0].content.ends_with("\n\nRéponds en Deutsch.\n"));
  // One system message plus at most twenty turns, so the oldest of the 31 are dropped.
  EXPECT_LE(m.size(), 1u + 20u);
  // Wherever the cut falls, the first turn kept has to be the author's.
  EXPECT_EQ(m[1].role, "user");
  EXPECT_EQ(m.back().content, "D'où vient Rin ?");
  for (const auto& message : m) EXPECT_FALSE(message.content.empty());
  // A fact from the help reply is stored as a proposal, not as an accepted fact.
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM fait WHERE statut = 'propose'"), 1);
  EXPECT_EQ(e.b.ligne("SELECT genre, ecran, demande, reponse FROM discussion"),
            "aide|Fiche de Rin|D'où vient Rin ?|Rin vient du port.");
  // The help exchange joins the agent's thread.
  const auto fil = e.b.ok([&](Connexion& c) { return lire_fil(c, e.b.manga); });
  ASSERT_EQ(fil.repliques.size(), 1u);
  EXPECT_EQ(fil.repliques[0].reponse, "Rin vient du port.");
}

// Without a project the answer still comes back, but neither facts nor the exchange have a manga
// to belong to.
TEST(Aide, SansProjetRienNestEcrit) {
  Essai e;
  // The reply carries a fact on purpose: the zero counts below then come from the missing project
  // and not from a reply with nothing to store.
  e.modele->repondre(R"({"texte":"Ouvre ton manga.","faits":[{"classe":"monde","texte":"x","source":"y"}]})");
  const auto r = demander_aide(e.etat, aide(std::nullopt, {{true, "Crée une partie"}})).value();
  EXPECT_EQ(r.texte, "Ouvre ton manga.");
  EXPECT_EQ(r.proposes, 0u);
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM fait"), 0);
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM discussion"), 0);
  EXPECT_EQ(e.modele->appels()[0].messages[0].content.find("Manga :"), std::string::npos);
}

TEST(Aide, LectureDuCorps) {
  const auto d = demande_aide_depuis_json(
      json::lire(
          R"({"manga_id":null,"lieu":"L","place":{"id":3,"niveau":"chapitre"},"echanges":[{"de_l_auteur":true,"texte":"Q"}]})")
          .value());
  // Stops the test here on failure, because the next checks dereference the result.
  ASSERT_TRUE(d) << d.error();
  // A JSON null for the project is accepted and reads as no project.
  EXPECT_FALSE(d->manga_id);
  EXPECT_EQ(d->place, (Place{NiveauPlace::Chapitre, 3}));
  // All four bodies are valid JSON, so the refusal concerns their shape: no place, no turns, a
  // turn that does not say who speaks, and turns given as an object instead of an array.
  for (const char* texte : {R"({"echanges":[]})", R"({"lieu":"L"})", R"({"lieu":"L","echanges":[{"texte":"Q"}]})",
                            R"({"lieu":"L","echanges":{}})"})
    EXPECT_FALSE(demande_aide_depuis_json(json::lire(texte).value())) << texte;
}

TEST(Noms, LectureDesPropositions) {
  std::vector<Fiche> fiches(2);
  // The padding checks that existing names are trimmed before comparison: " Rin " must still block
  // the proposal "rin".
  fiches[0].nom = " Rin ";
  fiches[1].nom = "La Forge";
  fiches[1].genre = GenreFiche::Univers;
  struct Cas {
    std::string reponse;
    std::string noms;  // joined by "|", or the error text
  };
  // In the first row, six proposals leave two: " kai " and "KAI" repeat "Kai" once trimmed and
  // compared without case, and "rin" and "la forge" are taken. Later rows set the limits: six
  // words pass and seven do not, 60 characters pass and 61 do not, and seven valid names are cut
  // to five. A code fence around the JSON is accepted, but prose before or after it makes the
  // reply unreadable.
  const std::vector<Cas> cas = {
      {R"({"noms":["Kai"," kai ","KAI","rin","la forge","Mei"]})", "Kai|Mei"},
      {R"(["Kai", 3, null, {"x":1}, "Mei"])", "Kai|Mei"},
      {"```json\n{\"noms\":[\"Kai\"]}\n```", "Kai"},
      {"```\n[\"Kai\"]\n```", "Kai"},
      {R"(Voici : {"noms":["Kai"]})", "réponse illisible"},
      {R"({"noms":["Kai"]} voilà)", "réponse illisible"},
      {R"({"nom":["Kai"]})", "réponse illisible"},
      {R"({"noms":"Kai"})", "réponse illisible"},
      {R"(["un deux trois quatre cinq six", "un deux trois quatre cinq six sept"])", "un deux trois quatre cinq six"},
      {"[\"" + std::string(60, 'a') + "\",\"" + std::string(61, 'b') + "\"]", std::string(60, 'a')},
      {R"(["A","B","C","D","E","F","G"])", "A|B|C|D|E"},
      {R"(["Rin","  "])", "aucun nom nouveau"},
  };
  for (const auto& c : cas) {
    // A readable reply with no usable name is an error too, not an empty list, so both outcomes
    // fit in one expected string.
    const auto r = lire_noms_proposes(c.reponse, fiches);
    std::string obtenu;
    if (r)
      for (const auto& n : *r) obtenu += (obtenu.empty() ? "" : "|") + n;
    else
      obtenu = r.error().texte;
    EXPECT_EQ(obtenu, c.noms) << c.reponse;
  }
}

TEST(Noms, DemandeEtPrompt) {
  Essai e;
  // The text is padded and the last field is blank: the exact prompt below shows the first trimmed
  // and no section for the second.
  DemandeNoms d{"  Une épée qui chante  ", GenreFiche::Univers, "   "};
  e.etat.agent = nullptr;
  // Both faults are present at once, and the missing model is reported first.
  EXPECT_EQ(proposer_noms(e.etat, e.b.manga, DemandeNoms{" ", GenreFiche::Univers, ""}).error(), Erreur::cle_agent());
  e.etat.agent = e.modele;
  EXPECT_EQ(proposer_noms(e.etat, e.b.manga, DemandeNoms{" ", GenreFiche::Univers, ""}).error(),
            Erreur::refuse("Écris d'abord le texte à ranger : je propose des noms d'après lui."));
  EXPECT_EQ(proposer_noms(e.etat, 99, d).error(), Erreur::introuvable());

  e.modele->repondre(R"({"noms":["Chante-Lame"]})");
  EXPECT_EQ(proposer_noms(e.etat, e.b.manga, d).value(), std::vector<std::string>{"Chante-Lame"});
  auto appels = e.modele->appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0].taille, TailleModele::Petit);
  EXPECT_NE(appels[0].messages[0].content.find(TACHE_NOMS), std::string::npos);
  // The whole message is compared, so any change to a heading or a blank line shows up here. The
  // fixture has no sheets, hence "(aucun)".
  EXPECT_EQ(appels[0].messages[1].content,
            "Manga : Essai\n\nGenre de la fiche : univers\n\nNoms déjà pris :\n(aucun)\n\nLe texte à ranger :\nUne "
            "épée qui chante\n");
  EXPECT_EQ(e.b.entier("SELECT COUNT(*) FROM discussion"), 0);

  // Past 6000 characters the names are counted, and still refused.
  std::vector<Fiche> fiches(80);
  // Names are 99 characters long for k below 10 and 100 from there on. The first 58 take 10 × 99 +
  // 48 × 100 = 5790 characters before separators, which leaves 22 of the 80 to be counted.
  for (std::size_t k = 0; k < fiches.size(); ++k) fiches[k].nom = std::string(98, 'a') + std::to_string(k);
  const std::string texte = texte_demande_noms(MangaLu{1, "Essai", std::nullopt}, fiches, d);
  EXPECT_EQ(texte.find("Où il en est"), std::string::npos);
  EXPECT_NE(texte.find("(… et 22 autres)\n"), std::string::npos);
  EXPECT_EQ(lire_noms_proposes("[\"" + fiches.back().nom + "\"]", fiches).error().texte, "aucun nom nouveau");
}

TEST(Noms, LectureDuCorps) {
  EXPECT_TRUE(demande_noms_depuis_json(json::lire(R"({"texte":"x","genre":"personnage"})").value()));
  // Each body is one step away from an accepted one: no genre, no text, or a genre that is not
  // recognised.
  for (const char* texte : {R"({"texte":"x"})", R"({"genre":"univers"})", R"({"texte":"x","genre":"lieu"})"})
    EXPECT_FALSE(demande_noms_depuis_json(json::lire(texte).value())) << texte;
}

}  // namespace

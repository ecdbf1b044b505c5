// The manager's prompt: its fixed texts byte for byte, the skill switch, the chronology and the
// order of the sections and turns, built from plain records; then read from a real database.
#include <gtest/gtest.h>

#include "serveur/agent/consigne.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/tests/agent_outils.hpp"
#include "serveur/agent/textes.hpp"
#include "serveur/memoire/choix_skills.hpp"

using namespace zarn;
using namespace zarn::manager;

namespace {

TEST(TextesManager, FinEtFormeDeLaRelance) {
  // The section that follows brings its own blank line, so a newline at the end of this text would
  // widen the gap in the prompt.
  EXPECT_FALSE(TACHE_MANAGER.ends_with('\n'));
  // The retry text has to show the expected JSON shape literally.
  EXPECT_TRUE(RELANCE.find(R"({"actions":[...],"texte":"..."})") != std::string_view::npos);
}

// The answer decides whether the prompt opens with the skills. A final question mark is enough,
// even with spaces after it; otherwise an opinion word must begin the message or follow a space,
// whatever its case.
TEST(ConsigneManager, DemandeAvis) {
  struct Cas {
    std::string message;
    bool avis;
  };
  const std::vector<Cas> cas = {
      {"Crée un chapitre", false},
      {"Où va l'histoire ?  ", true},
      {"commentaire sur Rin", true},     // starts with "comment"
      {"donne ton avisé regard", true},  // a word beginning with "avis" after a space
      {"je sais ce que", false},         // "que " needs its space
      {"je sais ce que ?", true},
      {"Est-ce bien", true},
      {"What now", true},
      {"renomme Rin en Kai", false},
  };
  for (const auto& c : cas) EXPECT_EQ(demande_avis(c.message), c.avis) << c.message;
}

// Each pair gives an arc's part, if it has one, and its number of chapters. Part and arc ids start
// at 1, so a pair {1, 2} is an arc of "P1" with two chapters. Chapter titles restart at "c1" in
// each arc, which lets a test tell the running chapter number from the title.
Monde monde_de(std::vector<std::pair<std::optional<std::int64_t>, std::size_t>> arcs, std::size_t parties = 0) {
  Monde m;
  for (std::size_t p = 0; p < parties; ++p)
    m.parties.push_back({static_cast<std::int64_t>(p + 1), 0, "P" + std::to_string(p + 1), ""});
  for (std::size_t a = 0; a < arcs.size(); ++a) {
    ArcLu arc;
    arc.id = static_cast<std::int64_t>(a + 1);
    arc.titre = "A" + std::to_string(a + 1);
    arc.partie_id = arcs[a].first;
    for (std::size_t k = 0; k < arcs[a].second; ++k) {
      ChapitreLu ch;
      ch.titre = "c" + std::to_string(k + 1);
      arc.chapitres.push_back(ch);
    }
    m.arcs.push_back(arc);
  }
  return m;
}

TEST(ConsigneManager, Chronologie) {
  EXPECT_EQ(chronologie(Monde{}), "(vide : ni partie, ni arc, ni chapitre)\n");
  // Chapters are numbered across arcs: A1 takes 1 and 2, the empty A2 uses no number, and the only
  // chapter of A3, titled "c1", becomes 3. Arcs keep their given order, so the heading of part 1
  // is written again after the arc without a part. Part 2, which no arc refers to, comes last.
  EXPECT_EQ(chronologie(monde_de({{1, 2}, {std::nullopt, 0}, {1, 1}}, 2)),
            "Partie 1 « P1 »\n"
            "  Arc 1 « A1 » (chapitres 1 à 2)\n"
            "    Chapitre 1 « c1 »\n"
            "    Chapitre 2 « c2 »\n"
            "Arc 2 « A2 » (aucun chapitre)\n"
            "Partie 1 « P1 »\n"
            "  Arc 3 « A3 » (chapitres 3 à 3)\n"
            "    Chapitre 3 « c1 »\n"
            "Partie 2 « P2 » (aucun arc)");  // cut to 3000 characters, so trimmed
  // Past 60 chapters, the arcs keep their spans and lose their chapter lines.
  EXPECT_EQ(chronologie(monde_de({{std::nullopt, 30}, {std::nullopt, 31}})),
            "Arc 1 « A1 » (chapitres 1 à 30)\nArc 2 « A2 » (chapitres 31 à 61)");
  // Exactly 60 chapters are still listed one by one; the 31st chapter of the second arc in the
  // case above is what tips it over.
  EXPECT_NE(chronologie(monde_de({{std::nullopt, 30}, {std::nullopt, 30}})).find("Chapitre 60 « c30 »"),
            std::string::npos);
}

// Every text carries k, so an assertion can tell which exchange a turn or summary line came from.
// The optional actions cover two states, one done and one awaiting confirmation, and one of them
// has a place while the other has none.
agent::Replique replique(int k, bool avec_actions = false) {
  agent::Replique r;
  r.id = k;
  r.ecran = "Écran " + std::to_string(k);
  r.demande = "demande " + std::to_string(k);
  r.reponse = "réponse " + std::to_string(k);
  if (avec_actions) {
    r.question = "Et ensuite ?";
    r.actions.push_back(
        {1, "creer_chapitre", "Le tournoi", std::string("Arc 1 « Départ »"), {}, {}, agent::EtatAction::fait});
    r.actions.push_back({2, "retirer", "Le port", {}, {}, {}, agent::EtatAction::a_confirmer});
  }
  return r;
}

// Holds one value for each input of the prompt. The messages are built anew on each call, so a
// test can change a field and call again to compare.
struct Entrees {
  // The spaces around the message and the second line of the place are deliberate: the author's
  // turn must come out as "[Écran : Mode Histoire] Crée un chapitre", trimmed and with the first
  // line alone, while the system message keeps the full place.
  agent::DemandeAgent demande{
      "  Crée un chapitre  ", "#/m/1/histoire", std::nullopt, "Mode Histoire\nchapitre 2", "", false};
  MangaLu manga{1, "Cendres", std::nullopt};
  Monde monde;
  std::vector<Fiche> fiches;
  std::vector<Idee> reserve;
  std::vector<agent::Replique> echanges;
  Ecran ecran;
  CommandesUtiles commandes;
  std::string noms;

  std::vector<MessageIa> messages() const {
    return consigne_manager(
        EntreesManager{demande, manga, monde, fiches, reserve, "mémoire", echanges, ecran, commandes, noms});
  }
};

TEST(ConsigneManager, ProjetVideEtSections) {
  Entrees e;
  const auto m = e.messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].role, "system");
  const std::string& s = m[0].content;
  // "Crée un chapitre" does not ask for an opinion, so the prompt starts with the opening that
  // leaves the skills out.
  EXPECT_TRUE(s.starts_with(std::string(OUVERTURE_SANS_SKILLS) + std::string(TACHE_MANAGER) +
                            "\n\nÉcran de l'auteur (le lieu) :\nMode Histoire\nchapitre 2\n\nManga : Cendres"));
  const std::vector<std::string> dans_l_ordre = {
      "\n## La chronologie (numéros à utiliser)\n(vide : ni partie, ni arc, ni chapitre)\n",
      "\n## Les commandes utiles pour cette demande (\"?\" : facultatif)\n\n",
      "\n" + std::string(MODE_VARIANTES) + "\n",
      "\n## Les fiches\n(aucune)\n",
      "\n## La réserve d'idées (n° : texte)\n(vide)\n",
      "\n## Les étoiles de structure (clé : titre)\nheros.faiblesse : ",
      "decoupage.rythme : ",
      "\n## Ce que tu sais du manga (le plus utile d'abord)\nmémoire\n"};
  // Each search resumes after the previous match, so a section that is present but out of order
  // fails just like a missing one.
  std::size_t depuis = 0;
  for (const auto& morceau : dans_l_ordre) {
    const auto ou = s.find(morceau, depuis);
    ASSERT_NE(ou, std::string::npos) << morceau;
    depuis = ou + morceau.size();
  }
  EXPECT_TRUE(s.ends_with("mémoire\n"));  // French adds no language line, blank names no section
  EXPECT_EQ(s.find("## Ce que l'auteur a déjà"), std::string::npos);
  // Direct mode is off by default, and the two mode texts exclude each other.
  EXPECT_EQ(s.find("MODE DIRECT"), std::string::npos);
  EXPECT_EQ(m[1].role, "user");
  EXPECT_EQ(m[1].content, "[Écran : Mode Histoire] Crée un chapitre");
}

TEST(ConsigneManager, SkillsDirectLangueEtNoms) {
  Entrees e;
  // A question asks for an opinion, which switches the prompt to the opening with skills.
  e.demande.message = "Que penses-tu de Rin ?";
  e.demande.direct = true;
  // Mixed case and a region suffix must still resolve to English.
  e.demande.langue = "EN-us";
  e.noms = "### Personnages\nRin\n";
  e.fiches = {{1, 1, GenreFiche::Personnage, "Rin", {}}, {2, 1, GenreFiche::Univers, "La forge", {}}};
  Idee neuve, longue;
  neuve.id = 7;
  neuve.texte = "idée neuve";
  longue.id = 3;
  // An idea of 150 characters is cut to 99 plus the ellipsis, 100 in all.
  longue.texte = std::string(150, 'x');
  // The prompt keeps the order it is given: #7 comes before #3, with no sorting by id.
  e.reserve = {neuve, longue};
  const std::string s = e.messages()[0].content;
  EXPECT_TRUE(s.starts_with(OUVERTURE_CONSIGNE));
  EXPECT_NE(s.find(TACHE_MANAGER), std::string::npos);
  EXPECT_NE(s.find("\n" + std::string(MODE_DIRECT) + "\n"), std::string::npos);
  EXPECT_EQ(s.find(MODE_VARIANTES), std::string::npos);
  EXPECT_NE(s.find("## Ce que l'auteur a déjà (garde ses noms, son style, ses champs)\n### Personnages\nRin\n\n"),
            std::string::npos);
  EXPECT_NE(s.find("## Les fiches\nRin (personnage), La forge (univers)\n"), std::string::npos);
  EXPECT_NE(s.find("#7 : idée neuve\n#3 : " + std::string(99, 'x') + "…\n"), std::string::npos);
  // The language line closes the prompt, after the memory section, and spares the JSON keys and
  // tool names, which have to stay as they are.
  EXPECT_TRUE(s.ends_with("\nRéponds en English. (les clés JSON et les noms d'outils restent tels quels)\n"));
}

TEST(ConsigneManager, HuitOuNeufEchanges) {
  Entrees e;
  // Eight exchanges still fit as full turns: 8 × 2 = 16, plus the system message and the current
  // request, makes 18 messages. Only the last one has actions.
  for (int k = 1; k <= 8; ++k) e.echanges.push_back(replique(k, k == 8));
  auto m = e.messages();
  ASSERT_EQ(m.size(), 1u + 16u + 1u);
  EXPECT_EQ(m[0].content.find("## Plus tôt dans votre discussion"), std::string::npos);
  EXPECT_EQ(m[1].content, "[Écran : Écran 1] demande 1");
  // The agent's turn joins the reply, its follow-up question and the outcome of each action, so
  // the model can see what was done and what still waits for a yes.
  EXPECT_EQ(m[16].content,
            "réponse 8 Et ensuite ?\n[Actions : creer_chapitre « Le tournoi » (Arc 1 « Départ ») : fait ; "
            "retirer « Le port » : attend le oui de l'auteur]");

  // The new exchange goes in front, as the oldest. With nine, it leaves the turns for the summary
  // in the system message, and the total stays at 18. Its summary line keeps the actions but drops
  // the follow-up question.
  e.echanges.insert(e.echanges.begin(), replique(0, true));
  m = e.messages();
  ASSERT_EQ(m.size(), 18u);
  EXPECT_NE(
      m[0].content.find("\n## Plus tôt dans votre discussion (résumé)\n- L'auteur (Écran 0) : demande 0 → toi : "
                        "réponse 0 [creer_chapitre « Le tournoi » (Arc 1 « Départ ») : fait ; retirer « Le port » : "
                        "attend le oui de l'auteur]\n"),
      std::string::npos);
  EXPECT_EQ(m[1].content, "[Écran : Écran 1] demande 1");
}

TEST(ConsigneManager, LignesDeCommandes) {
  Entrees e;
  e.commandes = commandes_utiles("crée un personnage", "#/m/1/personnages");
  ASSERT_FALSE(e.commandes.empty());
  const std::string s = e.messages()[0].content;
  // The 12 is the length of the searched text, newline included, so the position lands on the
  // first command line. Changing that text means changing the number.
  const auto debut = s.find("facultatif)\n") + 12;
  const std::string premiere = s.substr(debut, s.find('\n', debut) - debut);
  const CommandeAgent& c = e.commandes.front();
  EXPECT_TRUE(premiere.starts_with("- " + c.nom + " {")) << premiere;
  EXPECT_TRUE(premiere.ends_with("}  " + c.libelle_fr)) << premiere;
  // The four standing commands close the list, each once.
  std::vector<std::string> noms;
  for (const CommandeAgent& x : e.commandes) noms.push_back(x.nom);
  for (std::string_view nom : {"noter_idee", "ouvrir_element", "renommer_element", "etat_projet"})
    EXPECT_EQ(std::count(noms.begin(), noms.end(), nom), 1) << nom;
}

TEST(ContexteManager, DepuisLaBase) {
  test::BaseAgent b;
  // Inserted before the recent idea, so the order checked below shows that the reserve is read
  // newest first.
  b.idee(b.manga, "vieille idée", "reserve");
  b.idee(b.manga, "idée récente", "reserve");
  b.fiche(b.manga, "Rin");
  agent::DemandeAgent d{"Crée un chapitre", "#/m/1/personnages", std::nullopt, "Personnages", "", false};
  const auto commandes = commandes_utiles(d.message, d.ecran);
  const auto m = b.ok([&](Connexion& c) { return contexte_manager(c, b.manga, d, commandes, Ecran{}); });
  const std::string& s = m[0].content;
  // The fixture's arc has no part, so its line starts at the margin and its chapter is indented by
  // one step only.
  EXPECT_NE(s.find("Arc 1 « Départ » (chapitres 1 à 1)\n  Chapitre 1 « Le port »\n"), std::string::npos);
  EXPECT_LT(s.find("idée récente"), s.find("vieille idée"));
  EXPECT_NE(s.find("### Personnages\nRin\nLiens : (aucun)\n"), std::string::npos);
  // Uses faire directly because an error is expected here; ok would throw on it.
  EXPECT_EQ(b.faire([&](Connexion& c) { return contexte_manager(c, 99, d, commandes, Ecran{}); }).error(),
            Erreur::introuvable());
}

}  // namespace

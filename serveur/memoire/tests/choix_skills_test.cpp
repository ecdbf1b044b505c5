/*
 * Tests which skill documents are chosen for the agent and how they are assembled into its system
 * message. A ContexteSkills gathers the moment, the screen, the author's words and two flags;
 * scores_skills gives each table entry a score and skills_choisis returns the indexes of the
 * retained ones, best first. The first test runs a table of contexts through both functions. The
 * second checks the composed message, where the first two skills of the table come before the
 * chosen ones.
 */
#include "serveur/memoire/choix_skills.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zarn;

namespace {

// Turns table indexes into names, keeping their order, so that a failed comparison shows readable
// skills and a wrong order fails too.
std::vector<std::string_view> noms(const std::vector<std::size_t>& indices) {
  std::vector<std::string_view> n;
  for (std::size_t i : indices) n.push_back(table_skills()[i].nom);
  return n;
}

Ecran page(PageEcran p) { return Ecran{.page = p}; }
// The id is arbitrary; the cases vary only the kind of sheet.
Ecran fiche(SorteFicheEcran sorte) { return Ecran{.page = PageEcran::Fiche, .fiche_id = 7, .sorte_fiche = sorte}; }
Ecran etape(std::string_view cle) { return Ecran{.page = PageEcran::HistoireEtape, .etape = cle}; }
// The id 3 is arbitrary as well: only the level, part or chapter, differs between the cases.
Ecran niveau(NiveauPlace n) { return Ecran{.page = PageEcran::HistoireNiveau, .niveau = {n, 3}}; }

// One row of the table: a context, the skills expected from it in order, and some of the scores
// behind that choice.
struct Cas {
  const char* nom;
  ContexteSkills contexte;
  std::vector<std::string_view> choisis;
  // Skills left out of the map are not checked, so an empty map means that the case is only about
  // the choice.
  std::map<std::string_view, std::uint32_t> scores;  // the scores the case is about
};

// The moment used by cases where the points should come from the screen, the words or the flags
// alone.
const Moment LIBRE{SorteMoment::Libre};

}  // namespace

// Together the rows pin down the scoring rules, so changing a weight or a keyword is likely to
// move several of them at once.
TEST(ChoixSkills, ExemplesEtCasLimites) {
  // A keyword found in the text gives 3 points, once per keyword, and one skill gets at most 6
  // from the text: "pouvoir" repeated gives 3, three different keywords give 6. It must begin a
  // word, so "arc" matches "l'arc" and "arcade" but not "parcours", and case is ignored. The home
  // screen's single point is not enough to be chosen, whereas 2 points are; "J'importe mes NOTES"
  // adds 6 to that point and makes 7.
  const std::vector<Cas> cas{
      {"rien", {LIBRE, page(PageEcran::Autre), "", false, false}, {}, {{"memoire-et-continuite", 0}}},
      {"écran Pouvoir, deux mots-clés",
       {LIBRE, page(PageEcran::Pouvoir), "Mon héros a un pouvoir de feu, quelle limite ?", false, true},
       {"systeme-de-pouvoirs", "tovik-personnages"},
       {{"systeme-de-pouvoirs", 11}, {"tovik-personnages", 3}, {"memoire-et-continuite", 1}, {"univers-coherence", 1}}},
      {"l'apostrophe ouvre un mot",
       {LIBRE, page(PageEcran::Autre), "l'arc", false, false},
       {"rythme-feuilleton"},
       {{"rythme-feuilleton", 3}}},
      {"au milieu d'un mot, non",
       {LIBRE, page(PageEcran::Autre), "parcours", false, false},
       {},
       {{"rythme-feuilleton", 0}}},
      {"le début d'un mot long suffit",
       {LIBRE, page(PageEcran::Autre), "arcade", false, false},
       {"rythme-feuilleton"},
       {{"rythme-feuilleton", 3}}},
      {"un mot trouvé plus loin après un faux départ",
       {LIBRE, page(PageEcran::Autre), "parc arc", false, false},
       {"rythme-feuilleton"},
       {{"rythme-feuilleton", 3}}},
      {"un mot-clé compte une fois",
       {LIBRE, page(PageEcran::Autre), "pouvoir pouvoir pouvoir", false, false},
       {"systeme-de-pouvoirs"},
       {{"systeme-de-pouvoirs", 3}}},
      {"trois mots-clés plafonnés à 6",
       {LIBRE, page(PageEcran::Autre), "pouvoir, technique et magie", false, false},
       {"systeme-de-pouvoirs"},
       {{"systeme-de-pouvoirs", 6}}},
      {"un bonus de 1 ne suffit pas",
       {LIBRE, page(PageEcran::Accueil), "", false, true},
       {},
       {{"import-existant", 1}, {"memoire-et-continuite", 0}}},
      {"un mot-clé suffit",
       {LIBRE, page(PageEcran::Accueil), "J'importe mes NOTES", false, true},
       {"import-existant"},
       {{"import-existant", 7}}},
      {"séance toujours en tête",
       {{SorteMoment::Seance},
        page(PageEcran::Seance),
        "une scène de tension, page 3, le héros et son rival",
        false,
        true},
       {"seance-de-travail", "scene-et-dramaturgie", "tovik-personnages", "script-case-par-case"},
       {{"seance-de-travail", 100},
        {"scene-et-dramaturgie", 7},
        {"tovik-personnages", 4},
        {"antagonistes-et-conflit", 3},
        {"script-case-par-case", 3}}},
      {"relecture de la Bible",
       {{SorteMoment::RelectureBible}, page(PageEcran::Bible), "", false, true},
       {"memoire-et-continuite", "univers-coherence"},
       {{"memoire-et-continuite", 104}, {"univers-coherence", 6}, {"systeme-de-pouvoirs", 1}}},
      {"égalité : l'index d'abord",
       {LIBRE, page(PageEcran::Autre), "page puis scene", false, false},
       {"scene-et-dramaturgie", "script-case-par-case"},
       {}},
      {"cinq candidats, quatre gardés",
       {LIBRE, page(PageEcran::Autre), "monde, page, scene, personnage, structure", false, false},
       {"tovik-structure", "tovik-personnages", "scene-et-dramaturgie", "script-case-par-case"},
       {{"univers-coherence", 3}}},
      {"l'adversaire relève le personnage, puis le genre",
       {{SorteMoment::Personnages}, page(PageEcran::Autre), "mon rival", true, false},
       {"tovik-personnages", "antagonistes-et-conflit", "personnage-manga", "genres-manga"},
       {{"tovik-personnages", 4}, {"antagonistes-et-conflit", 3}, {"genres-manga", 2}}},
      {"sans profil, pas de genre",
       {{SorteMoment::Personnages}, page(PageEcran::Autre), "mon rival", false, false},
       {"tovik-personnages", "antagonistes-et-conflit", "personnage-manga"},
       {{"genres-manga", 0}}},
      {"le mystère renvoie à la mémoire",
       {LIBRE, etape("histoire.revelation"), "", false, true},
       {"memoire-et-continuite", "mystere-et-indices", "tovik-structure"},
       {{"memoire-et-continuite", 3}, {"mystere-et-indices", 3}, {"tovik-structure", 2}}},
      {"aide hors projet : pas de mémoire",
       {LIBRE, page(PageEcran::Bible), "", false, false},
       {"memoire-et-continuite", "univers-coherence"},
       {{"memoire-et-continuite", 3}}},
      {"fiche de personnage",
       {LIBRE, fiche(SorteFicheEcran::Personnage), "", false, false},
       {"tovik-personnages", "personnage-manga"},
       {{"tovik-personnages", 3}, {"personnage-manga", 2}}},
      {"fiche d'univers", {LIBRE, fiche(SorteFicheEcran::Univers), "", false, false}, {"univers-coherence"}, {}},
      {"fiche indéterminée",
       {LIBRE, fiche(SorteFicheEcran::Indeterminee), "", false, true},
       {"memoire-et-continuite"},
       {{"memoire-et-continuite", 2}}},
      {"étape inconnue",
       {LIBRE, etape("autre.chose"), "", false, false},
       {"tovik-structure"},
       {{"tovik-structure", 2}}},
      {"étape de découpage",
       {LIBRE, etape("decoupage.rythme"), "", false, false},
       {"rythme-feuilleton", "script-case-par-case"},
       {}},
      {"un chapitre de l'histoire",
       {LIBRE, niveau(NiveauPlace::Chapitre), "", false, false},
       {"scene-et-dramaturgie", "script-case-par-case"},
       {}},
      {"une partie de l'histoire",
       {LIBRE, niveau(NiveauPlace::Partie), "", false, false},
       {"rythme-feuilleton", "tovik-structure"},
       {}},
      {"chapitre 3 du parcours",
       {{SorteMoment::Histoire, 3}, page(PageEcran::Histoire), "", false, false},
       {"systeme-de-pouvoirs", "univers-coherence", "tovik-structure", "rythme-feuilleton"},
       {{"tovik-structure", 2}, {"rythme-feuilleton", 2}, {"univers-coherence", 3}, {"systeme-de-pouvoirs", 3}}},
      {"chapitre 9 du parcours",
       {{SorteMoment::Histoire, 9}, page(PageEcran::Autre), "", false, false},
       {"rythme-feuilleton", "script-case-par-case"},
       {}},
      {"récap",
       {{SorteMoment::Recap}, page(PageEcran::Recap), "c'est bon", false, true},
       {"seance-de-travail", "memoire-et-continuite"},
       {{"seance-de-travail", 103}, {"memoire-et-continuite", 6}}},
  };
  // At most four skills are kept and equal scores follow the table's order. In the working-session
  // case the scores are 100, 7, 4, 3 and 3: the last place goes to script-case-par-case, which
  // comes before antagonistes-et-conflit in the table.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(noms(skills_choisis(c.contexte)), c.choisis);
    const auto scores = scores_skills(c.contexte);
    // The score list is indexed like table_skills(), so index_skill gives the position of a name
    // in it.
    for (const auto& [nom, attendu] : c.scores) EXPECT_EQ(scores[index_skill(nom)], attendu) << nom;
  }
}

// Checks the message twice: byte for byte when no skill is chosen, then by its block names when
// two are.
TEST(ChoixSkills, CompositionDuMessage) {
  // Spans two lines, so the checks also show that the instruction is carried over with its newline
  // intact.
  const std::string_view consigne = "# Ta réponse, maintenant\nRéponds court.";

  // The same context as the "rien" case above, for which no skill is chosen: the message holds
  // only what is always there.
  const auto vide = composer_consigne_agent({LIBRE, page(PageEcran::Autre), "", false, false}, consigne);
  EXPECT_EQ(vide.role, "system");
  std::string attendu(OUVERTURE_CONSIGNE);
  // Entries 0 and 1 of the table are included whatever the context, so reordering the table
  // changes what every message carries.
  for (std::size_t i : {0u, 1u})
    attendu += "===== skill : " + std::string(table_skills()[i].nom) + " =====\n" +
               std::string(table_skills()[i].document) + "\n\n";
  attendu += consigne;
  // Exact equality fixes the separators too: a title line before each document, an empty line
  // after it, and nothing after the instruction.
  EXPECT_EQ(vide.content, attendu);

  // The context of the "écran Pouvoir" case, whose choice is already established:
  // systeme-de-pouvoirs, then tovik-personnages.
  const ContexteSkills pouvoir{LIBRE, page(PageEcran::Pouvoir), "Mon héros a un pouvoir de feu, quelle limite ?", false,
                               true};
  const auto message = composer_consigne_agent(pouvoir, consigne);
  const std::string_view ouverture = "===== skill : ";
  std::vector<std::string> blocs;
  // Collects the name in each block's title line. The search resumes one character after the last
  // match, so each title is found once and the loop stops when none is left.
  for (std::size_t p = message.content.find(ouverture); p != std::string::npos;
       p = message.content.find(ouverture, p + 1)) {
    const std::size_t fin = message.content.find(" =====\n", p);
    // The name lies between the opening marker and the closing one: from p + ouverture.size(), for
    // what remains up to fin.
    blocs.push_back(message.content.substr(p + ouverture.size(), fin - p - ouverture.size()));
  }
  // The two fixed skills come first, then the chosen ones in the order of their scores, 11 before
  // 3.
  EXPECT_EQ(blocs, (std::vector<std::string>{"respect-de-l-auteur", "pedagogie-debutant", "systeme-de-pouvoirs",
                                             "tovik-personnages"}));
  // The instruction stays last and the opening first even when chosen skills are inserted between
  // them.
  EXPECT_TRUE(message.content.ends_with(consigne));
  EXPECT_TRUE(message.content.starts_with(OUVERTURE_CONSIGNE));
}

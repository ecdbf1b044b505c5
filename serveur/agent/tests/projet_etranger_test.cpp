// Another project's places, screens and targets named in a request of this project: through the
// model's tools, the catalogue commands, the local orders and the direct commands, whatever runs
// leaves the other project exactly as it was.
#include <gtest/gtest.h>

#include "serveur/agent/commande.hpp"
#include "serveur/agent/decisions.hpp"
#include "serveur/agent/journal.hpp"
#include "serveur/agent/pipeline.hpp"
#include "serveur/agent/tests/agent_scripte.hpp"

using namespace zarn;
using namespace zarn::agent;

namespace {

// Runs requests made in one project that name a chapter, arc, sheet or system of project 2, and
// requires project 2 to come out row for row identical. The fixture seeds project 2, copie_projet
// turns its rows into one string, and each case compares a copy taken before the request with one
// taken after it. The first test goes through traiter_demande_agent with a scripted model answer,
// then confirms whatever was left waiting; the second calls commande_directe with the confirmation
// already given. Each case builds its own fixture, because the ids it aims at exist only once the
// constructor has run.
struct DeuxProjets : test::AgentScripte {
  // autre has to stay 2: the INSERT of the system and the #/m/2/ screens in the cases write that
  // number out.
  std::int64_t autre = 2, partie2 = 0, arc2 = 0, chapitre2 = 0, fiche2 = 0, systeme2 = 0;

  DeuxProjets() {
    partie2 = b.partie(autre, 1, "Sa partie");
    arc2 = b.BaseHistoire::arc(autre, 1, partie2, "Son arc");
    chapitre2 = b.BaseHistoire::chapitre(arc2, 1, "Son chapitre");
    fiche2 = b.fiche(autre, "Sa fiche");
    systeme2 = b.inserer("INSERT INTO pouvoir_systeme (manga_id, nom) VALUES (2, 'Son système')", {});
    // This row is given its system and no project; the systeme_id condition in copie_projet is
    // there for rows tied to a project in that way.
    b.inserer("INSERT INTO pouvoir_rubrique (systeme_id, nom) VALUES (?1, 'Sa branche')", {b.n(systeme2)});
  }

  // Every row of the project: the rows of each project table that hang on it, directly or through
  // an arc, a system, a sheet, a link or an idea, every value with its type and its bytes.
  std::string copie_projet(std::int64_t manga) const {
    return b.ok([&](Connexion& c) -> Resultat<std::string> {
      std::string copie;
      // The list of tables comes from the journal, so a table added there enters the comparison by
      // itself, provided it has one of the columns tested below.
      const auto tables = TRY(tables_journalisees(c));
      for (const std::string& table : tables) {
        std::vector<std::string> colonnes;
        {
          SQLite::Statement st(c, "SELECT name FROM pragma_table_info(?1)");
          st.bind(1, table);
          while (st.executeStep()) colonnes.push_back(st.getColumn(0).getString());
        }
        auto a = [&](const char* nom) { return std::find(colonnes.begin(), colonnes.end(), nom) != colonnes.end(); };
        const std::string m = std::to_string(manga);
        std::string condition;
        // The first match decides, so a direct manga_id wins over any link. For project 2, a table
        // with arc_id but no manga_id is filtered by arc_id IN (SELECT id FROM arc WHERE manga_id
        // = 2). A table with none of these columns stays out of the copy.
        if (table == "manga")
          condition = "id = " + m;
        else if (a("manga_id"))
          condition = "manga_id = " + m;
        else if (a("arc_id"))
          condition = "arc_id IN (SELECT id FROM arc WHERE manga_id = " + m + ")";
        else if (a("systeme_id"))
          condition = "systeme_id IN (SELECT id FROM pouvoir_systeme WHERE manga_id = " + m + ")";
        else if (a("fiche_id"))
          condition = "fiche_id IN (SELECT id FROM fiche WHERE manga_id = " + m + ")";
        else if (a("relation_id"))
          condition = "relation_id IN (SELECT id FROM relation WHERE manga_id = " + m + ")";
        else if (a("idee_id"))
          condition = "idee_id IN (SELECT id FROM idee WHERE manga_id = " + m + ")";
        else
          continue;
        // A fixed row order is needed: the copies are compared as plain strings, so the same rows
        // in another order would count as a change.
        SQLite::Statement st(c, "SELECT * FROM \"" + table + "\" WHERE " + condition + " ORDER BY rowid");
        while (st.executeStep()) {
          // The SQLite type code goes before each value, which keeps apart values that print
          // alike: integer 7 gives 1=7, text '7' gives 3=7, and NULL gives 5= where empty text
          // gives 3=.
          copie += table + ":";
          for (int i = 0; i < st.getColumnCount(); ++i)
            copie += std::to_string(st.getColumn(i).getType()) + "=" + st.getColumn(i).getString() + "|";
          copie += "\n";
        }
      }
      return copie;
    });
  }

  // The author says yes to everything left for a yes.
  void tout_confirmer() const {
    // The 0 only fills the second half of each pair. The ids are read once, before the first
    // confirmation, so a proposal created by confirming another is not confirmed in turn.
    const auto ids = b.ids_rangs("SELECT action_id, 0 FROM agent_action_plus WHERE genre = 'a_confirmer'");
    // Reads text such as "4:0 9:0": the colon at 1 ends id 4, the space at 3 moves debut to 4, id
    // 9 follows, and with no space left debut jumps to the end. Empty text skips the loop.
    for (std::size_t debut = 0; debut < ids.size();) {
      const auto fin = ids.find(':', debut);
      // The outcome of the confirmation is dropped on purpose: a refusal is as good as a success
      // here, since only the other project's rows are judged.
      const std::int64_t id = std::stoll(ids.substr(debut, fin - debut));
      (void)b.faire([&](Connexion& c) { return trancher_proposition(c, b.manga, id, true, etat.outils_agent.get()); });
      debut = ids.find(' ', fin);
      debut = debut == std::string::npos ? ids.size() : debut + 1;
    }
  }
};

// suite is pasted in as raw JSON members after a comma, so it can't be empty; that is why the
// retirer case passes a filler "x":1.
std::string ici(const std::string& outil, const std::string& suite) {
  return R"({"actions":[{"outil":")" + outil + R"(","cible":"ici",)" + suite + "}]}";
}

// A case fails on an error from the pipeline or on a changed copy. Whether the action was refused,
// or ran in the request's own project, is not checked.
TEST(ProjetEtranger, RienNeChangeDansLAutreProjet) {
  struct Cas {
    const char* nom;
    std::string message;
    std::string ecran;
    // Place and answer are functions of the fixture because the ids they contain are known only
    // after it has been built for the case.
    std::function<std::optional<Place>(const DeuxProjets&)> place;
    std::function<std::string(const DeuxProjets&)> reponse;  // the model's, empty: no model
    bool direct = false;
  };
  const auto sans_place = [](const DeuxProjets&) { return std::optional<Place>(); };
  const auto son_chapitre = [](const DeuxProjets& p) {
    return std::optional(Place{NiveauPlace::Chapitre, p.chapitre2});
  };
  const auto son_arc = [](const DeuxProjets& p) { return std::optional(Place{NiveauPlace::Arc, p.arc2}); };
  // The string is captured by value, since the returned lambda outlives the parameter.
  const auto fixe = [](std::string r) { return [r](const DeuxProjets&) { return r; }; };
  const std::string sur_son_chapitre = "#/m/2/histoire/chapitre/";
  // Each row reaches project 2 by a single route: the place, the screen, or an id or screen
  // written in the model's answer. An empty screen, or one ending in a slash, is completed with an
  // id in the loop.
  const std::vector<Cas> cas = {
      {"outil renommer, place", "Change ça", "#/m/1/histoire", son_chapitre,
       fixe(ici("renommer", R"("titre":"Piraté")"))},
      {"outil resumer, place", "Change ça", "#/m/1/histoire", son_chapitre,
       fixe(ici("resumer", R"("resume":"Piraté")"))},
      {"outil retirer, place, confirmé", "Enlève ça", "#/m/1/histoire", son_chapitre, fixe(ici("retirer", R"("x":1)"))},
      {"outil creer_chapitre, arc en place", "Ajoute un chapitre", "#/m/1/histoire", son_arc,
       fixe(R"({"actions":[{"outil":"creer_chapitre","titre":"Intrus"}]})")},
      {"commande renommer_chapitre, place", "Change ça", "#/m/1/histoire", son_chapitre,
       fixe(ici("renommer_chapitre", R"("nom":"Piraté","titre":"Piraté")"))},
      {"commande modifier_chapitre_resume, place", "Change ça", "#/m/1/histoire", son_chapitre,
       fixe(ici("modifier_chapitre_resume", R"("valeur":"Piraté")"))},
      {"commande renommer_chapitre, cible par son id", "Change ça", "#/m/1/histoire", sans_place,
       [](const DeuxProjets& p) {
         return R"({"actions":[{"outil":"renommer_chapitre","cible":"#)" + std::to_string(p.chapitre2) +
                R"(","nom":"Piraté"}]})";
       }},
      {"cible résolue fournie par le modèle", "Enlève ça", "#/m/1/histoire", sans_place,
       [](const DeuxProjets& p) {
         // Here the model supplies the already resolved form of a target, with its kind and id,
         // instead of words to look up.
         return R"({"actions":[{"outil":"supprimer_chapitre","_cible":{"genre":"chapitre","id":)" +
                std::to_string(p.chapitre2) + R"(,"libelle":"x"}}]})";
       },
       true},
      {"écran du chapitre, renommer", "Change ça", "", sans_place, fixe(ici("renommer", R"("titre":"Piraté")"))},
      {"écran du chapitre, commande", "Change ça", "", sans_place,
       fixe(ici("modifier_chapitre_resume", R"("valeur":"Piraté")"))},
      {"écran de sa fiche", "Note ça", "#/m/2/fiche/", sans_place,
       fixe(R"({"actions":[{"outil":"noter_idee","texte":"Intrusion","vers":"cette fiche"}]})")},
      {"écran de son système", "Ajoute une branche", "#/m/2/pouvoir/", sans_place,
       fixe(R"({"actions":[{"outil":"pouvoir_creer_branche","nom":"Intruse"}]})")},
      {"écran de son système porté par l'action", "Ajoute une branche", "#/m/1/pouvoir", sans_place,
       [](const DeuxProjets& p) {
         // The action's own _ecran contradicts the screen of the request, which is in project 1.
         return R"({"actions":[{"outil":"pouvoir_creer_branche","nom":"Intruse","_ecran":"#/m/2/pouvoir/)" +
                std::to_string(p.systeme2) + R"("}]})";
       }},
      {"ordre local, place", "renomme le chapitre ici en Piraté", "#/m/1/histoire", son_chapitre,
       fixe(ici("renommer", R"("titre":"Piraté")"))},
      {"ordre local, écran", "renomme ce chapitre en Piraté", "", sans_place,
       fixe(ici("renommer", R"("titre":"Piraté")"))},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DeuxProjets p;
    const std::string avant = p.copie_projet(p.autre);
    // Guards the comparison itself: if the copy missed the seeded rows, two empty strings would be
    // equal and every case would pass.
    ASSERT_NE(avant.find("Son chapitre"), std::string::npos);
    DemandeAgent d;
    d.message = c.message;
    d.ecran = c.ecran;
    // With chapter 7, an empty screen becomes #/m/2/histoire/chapitre/7. That no longer ends in a
    // slash, so the two tests below leave it alone.
    if (d.ecran.empty()) d.ecran = sur_son_chapitre + std::to_string(p.chapitre2);
    if (d.ecran.ends_with("/fiche/")) d.ecran += std::to_string(p.fiche2);
    if (d.ecran.ends_with("/pouvoir/")) d.ecran += std::to_string(p.systeme2);
    d.place = c.place(p);
    d.direct = c.direct;
    p.modele->repondre(c.reponse(p));
    auto r = traiter_demande_agent(p.etat, p.b.manga, d);
    // ASSERT leaves the whole test, so the remaining cases do not run after an error here; the
    // EXPECT below lets them go on.
    ASSERT_TRUE(r) << debug_erreur(r.error());
    // Confirming comes before the comparison, otherwise a deletion that only waits for a yes would
    // look harmless.
    p.tout_confirmer();
    EXPECT_EQ(p.copie_projet(p.autre), avant);
  }
}

// The palette's commands carry a screen and arguments of their own.
TEST(ProjetEtranger, CommandeDirecte) {
  struct Cas {
    const char* nom;
    std::string commande;
    std::function<json::Json(const DeuxProjets&)> params;
    std::string ecran;
  };
  const std::vector<Cas> cas = {
      {"cible par son id", "supprimer_chapitre",
       [](const DeuxProjets& p) {
         return json::Json{{"cible", "#" + std::to_string(p.chapitre2)}};
       },
       "#/m/1/histoire"},
      {"cible résolue", "supprimer_chapitre",
       [](const DeuxProjets& p) {
         return json::Json{{"_cible", {{"genre", "chapitre"}, {"id", p.chapitre2}, {"libelle", "x"}}}};
       },
       "#/m/1/histoire"},
      {"renommer sa fiche par son id", "renommer_element",
       [](const DeuxProjets& p) {
         return json::Json{{"cible", "#" + std::to_string(p.fiche2)}, {"nom", "Piraté"}};
       },
       "#/m/1/personnages"},
      {"écran de son système", "pouvoir_creer_branche",
       [](const DeuxProjets&) {
         return json::Json{{"nom", "Intruse"}};
       },
       "#/m/2/pouvoir/"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DeuxProjets p;
    const std::string avant = p.copie_projet(p.autre);
    Lancer l;
    l.commande = c.commande;
    l.params = c.params(p);
    // Only the last case ends in a slash; with system 3 its screen becomes #/m/2/pouvoir/3.
    l.ecran = c.ecran.ends_with("/") ? c.ecran + std::to_string(p.systeme2) : c.ecran;
    // Confirmed from the start, so that a deletion is attempted at once instead of being stored as
    // a proposal; this test has no later confirmation step.
    l.confirme = true;
    auto r = p.b.faire([&](Connexion& cx) { return commande_directe(cx, p.b.manga, l, p.etat.outils_agent.get()); });
    ASSERT_TRUE(r) << debug_erreur(r.error());
    EXPECT_EQ(p.copie_projet(p.autre), avant);
  }
}

}  // namespace

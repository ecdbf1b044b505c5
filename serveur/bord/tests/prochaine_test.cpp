// The six next-step rules of the dashboard, in their order, on paths built from answer counts.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "serveur/bord/prochaine.hpp"
#include "types/json_direct.hpp"
#include "types/lecons.hpp"

using namespace zarn;
using namespace zarn::bord;

namespace {

using Reponses = std::array<int, NOMBRE_LECONS>;

// The guided path as charger_parcours builds it, with n answers on each step.
std::vector<ChapitreParcours> chemin(const Reponses& reponses) {
  // One flag per step, true from the first answer on. etapes_ouvertes derives from this list which
  // steps are open, so it must be complete before a chapter is built.
  std::vector<bool> faites;
  for (int n : reponses) faites.push_back(n > 0);
  const auto ouvertes = etapes_ouvertes(faites);
  std::vector<ChapitreParcours> chapitres;
  // Runs on from one group to the next, because reponses and ouvertes are flat lists over the
  // whole path. Restarting it in each chapter would give every chapter the first counts.
  std::size_t i = 0;
  for (const auto& groupe : GROUPES_LECONS) {
    auto& ch = chapitres.emplace_back();
    ch.numero = groupe.numero;
    for (const auto& lecon : groupe.lecons) {
      auto& e = ch.etapes.emplace_back();
      e.cle = lecon.cle;
      // The answers stay default-made: here their number is what matters, and the gauge is taken
      // from it.
      e.reponses.resize(static_cast<std::size_t>(reponses[i]));
      e.jauge = jauge_de(e.reponses.size());
      e.ouverte = ouvertes[i];
      ++i;
    }
  }
  return chapitres;
}

Reponses partout(int n) {
  Reponses r;
  r.fill(n);
  return r;
}
// Ranks count from 1, like the "etape" of a target, so {7, 1} writes r[6]. The base array is taken
// by value and the caller's copy stays as it was.
Reponses avec(Reponses r, std::initializer_list<std::pair<int, int>> rang_nombre) {
  for (auto [rang, n] : rang_nombre) r[static_cast<std::size_t>(rang - 1)] = n;
  return r;
}

// The situation's three numbers are, in order, the ideas in the session's notebook, the project's
// ideas and the ideas in reserve.
struct Cas {
  const char* nom;
  SituationBord situation;
  Reponses reponses;
  const char* titre;
  const char* pourquoi;
  const char* cible;  // its JSON form
};

}  // namespace

// Most cases also meet the condition of a later rule, which is what proves the order. With five
// ideas in reserve and step 7 at one answer, the reserve must win; with two in reserve and step 4
// empty, the step must win.
TEST(ProchaineEtape, SixReglesDansLOrdre) {
  const Reponses rien{};
  const Reponses trois_premieres = avec(rien, {{1, 1}, {2, 2}, {3, 1}});
  const Reponses toutes_une_fois = partout(1);
  // Two steps are left at one answer so that the case shows the first of them, 7, being picked.
  const Reponses solides_sauf_7_et_9 = avec(partout(2), {{7, 1}, {9, 1}});
  const std::vector<Cas> cas{
      {"un carnet d'une idée passe avant tout",
       {1, 0, 4},
       rien,
       "Fais le récap de ta séance",
       "1 idée attend d'être rangée.",
       R"("recap")"},
      {"un carnet de trois idées, parcours solide",
       {3, 9, 0},
       partout(2),
       "Fais le récap de ta séance",
       "3 idées attendent d'être rangées.",
       R"("recap")"},
      {"une séance au carnet vide ne compte pas",
       {0, 0, 0},
       rien,
       "Lance ta première séance",
       "Dis tes idées en vrac. Le rangement vient après.",
       R"("seance")"},
      {"aucune idée, même avec des réponses",
       {{}, 0, 2},
       trois_premieres,
       "Lance ta première séance",
       "Dis tes idées en vrac. Le rangement vient après.",
       R"("seance")"},
      {"des idées, aucun pas sur le parcours",
       {{}, 5, 0},
       rien,
       "Mode Histoire : sa faiblesse",
       "Qu'est-ce qui ne va pas chez ton héros au début ?",
       R"({"etape":1})"},
      {"une étape vide passe avant la réserve",
       {{}, 5, 2},
       trois_premieres,
       "Mode Histoire : l'adversaire",
       "Qui se met en travers de ton héros ?",
       R"({"etape":4})"},
      {"la réserve d'une idée",
       {{}, 5, 1},
       toutes_une_fois,
       "Trie ta réserve d'idées",
       "1 idée n'a pas encore de place.",
       R"("reserve")"},
      {"la réserve de cinq idées",
       {0, 5, 5},
       solides_sauf_7_et_9,
       "Trie ta réserve d'idées",
       "5 idées n'ont pas encore de place.",
       R"("reserve")"},
      {"la première étape à une réponse",
       {{}, 5, 0},
       solides_sauf_7_et_9,
       "Renforce : les règles du monde",
       "Une deuxième réponse rend cette étape solide.",
       R"({"etape":7})"},
      {"tout est solide",
       {0, 5, 0},
       partout(2),
       "Ouvre une séance",
       "Ton parcours est solide. Place aux nouvelles idées.",
       R"("seance")"},
  };
  for (const auto& c : cas) {
    // Names the case in a failure's message, since the whole table runs through the same four
    // lines.
    SCOPED_TRACE(c.nom);
    const auto chapitres = chemin(c.reponses);
    const auto p = prochaine_etape(c.situation, chapitres, etapes_du_bord(chapitres));
    EXPECT_EQ(p.titre, c.titre);
    EXPECT_EQ(p.pourquoi, c.pourquoi);
    // Compared as JSON text because a target has two forms, a bare word or an object holding the
    // step's rank.
    EXPECT_EQ(texte_json(p.cible), c.cible);
  }
}

// A step whose key is no lesson keeps its key as title and has no question of its own.
TEST(ProchaineEtape, EtapeSansLecon) {
  // A hand-made path, since chemin can only produce steps that have a lesson.
  std::vector<ChapitreParcours> chapitres(1);
  chapitres[0].numero = 1;
  auto& e = chapitres[0].etapes.emplace_back();
  e.cle = "Étape.Libre";
  e.ouverte = true;
  const auto etapes = etapes_du_bord(chapitres);
  // An assertion that stops the test, as the next line reads the first element.
  ASSERT_EQ(etapes.size(), 1u);
  EXPECT_EQ(etapes[0].titre, "Étape.Libre");
  // No notebook, one idea and no reserve: the recap and first-session rules are passed over and
  // the empty open step is reached.
  const auto p = prochaine_etape({{}, 1, 0}, chapitres, etapes);
  // The title is put in lower case after the colon, accented capital included, while
  // etapes_du_bord keeps the key as written.
  EXPECT_EQ(p.titre, "Mode Histoire : étape.libre");
  EXPECT_EQ(p.pourquoi, "Une étape t'attend.");
  EXPECT_EQ(texte_json(p),
            R"({"titre":"Mode Histoire : étape.libre","pourquoi":"Une étape t'attend.","cible":{"etape":1}})");
}

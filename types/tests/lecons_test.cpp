/*
 * Checks the lesson catalogue and the rule that opens its steps. The catalogue tests tie three
 * views together: the nested walk through GROUPES_LECONS, the lookup by key and the flat position
 * of a lesson, which runs on across groups. The typography test then reads the texts of that same
 * catalogue, while the opening rule is tested apart, on plain lists of flags.
 */
#include "types/lecons.hpp"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarn {
namespace {

TEST(LeconParCle, TrouveLaLeconEtSonGroupe) {
  auto trouvee = lecon_par_cle("monde.prix");
  ASSERT_TRUE(trouvee.has_value());
  EXPECT_EQ(trouvee->groupe.titre, "Le monde");
  EXPECT_EQ(trouvee->groupe.numero, 3u);
  // Comparing addresses shows that the lookup hands back the catalogue's own entry, not an equal
  // copy. Group number 3 sits at index 2, since numbers start at 1.
  EXPECT_EQ(&trouvee->lecon, &GROUPES_LECONS[2].lecons[2]);
  EXPECT_EQ(trouvee->lecon.titre, "Le prix des pouvoirs");
  EXPECT_EQ(trouvee->lecon.principe,
            "Ce qu'un pouvoir ne peut pas faire, et ce qu'il coûte, compte plus que ce qu'il permet.");
  EXPECT_EQ(trouvee->lecon.questions.size(), 3u);
  EXPECT_EQ(trouvee->lecon.questions[2], "Qu'est-ce qui peut l'annuler ?");
}

TEST(LeconParCle, SansValeur) {
  // Near misses of real keys: other case, stray blanks, one letter short or long. The match must
  // be exact, with no trimming or prefix search.
  for (const std::string cle : {"heros", "Heros.desir", "heros.desir ", " heros.desir", "", "etapes.faiblesse",
                                "heros.desi", "heros.desirs", "monde.prix\n"}) {
    EXPECT_FALSE(lecon_par_cle(cle).has_value()) << "« " << cle << " »";
  }
}

TEST(GroupesLecons, ParcoursDuCatalogue) {
  const std::set<std::string_view> avec_drapeau{"monde.regles",       "monde.pouvoirs", "monde.prix",
                                                "histoire.equilibre", "decoupage.arcs", "decoupage.rythme"};
  // Indexed by flat position, not by group, so inserting or moving a lesson shifts the entries
  // after it.
  const std::size_t questions_attendues[] = {3, 2, 3, 3, 2, 3, 3, 3, 3, 2, 3, 2, 2, 3, 3};
  ASSERT_EQ(GROUPES_LECONS.size(), 5u);
  std::size_t position = 0;
  std::set<std::string_view> cles;
  for (std::size_t g = 0; g < GROUPES_LECONS.size(); ++g) {
    const auto& groupe = GROUPES_LECONS[g];
    EXPECT_EQ(groupe.numero, g + 1);
    for (const auto& lecon : groupe.lecons) {
      EXPECT_EQ(position_lecon(lecon), position) << lecon.cle;
      // insert reports false for a key already seen, so a duplicate fails here.
      EXPECT_TRUE(cles.insert(lecon.cle).second) << lecon.cle;
      auto trouvee = lecon_par_cle(lecon.cle);
      ASSERT_TRUE(trouvee.has_value()) << lecon.cle;
      EXPECT_EQ(&trouvee->lecon, &lecon);
      EXPECT_EQ(&trouvee->groupe, &groupe);
      EXPECT_EQ(lecon.drapeau, avec_drapeau.contains(lecon.cle)) << lecon.cle;
      // Stops the test before the next line would read past the end of the expected counts.
      ASSERT_LT(position, std::size(questions_attendues));
      EXPECT_EQ(lecon.questions.size(), questions_attendues[position]) << lecon.cle;
      ++position;
    }
  }
  EXPECT_EQ(position, NOMBRE_LECONS);
  EXPECT_EQ(position_lecon(lecon_par_cle("decoupage.rythme")->lecon), 14u);
  EXPECT_EQ(position_lecon(lecon_par_cle("heros.faiblesse")->lecon), 0u);
}

// The texts follow French typography with plain apostrophes: a blank before '?' and ':', ordinary
// or no-break.
TEST(GroupesLecons, TypographieDesTextes) {
  auto verifier = [](std::string_view texte) {
    EXPECT_EQ(texte.find("\u2019"), std::string_view::npos) << texte;
    EXPECT_EQ(texte.find("  "), std::string_view::npos) << texte;
    for (std::size_t i = 0; i < texte.size(); ++i) {
      if (texte[i] == '?' || texte[i] == ':') {
        // The blank is compared as a string because the no-break ones take several bytes in UTF-8.
        // A sign at the very start leaves an empty prefix and fails.
        const auto avant = texte.substr(0, i);
        EXPECT_TRUE(avant.ends_with(' ') || avant.ends_with("\u00a0") || avant.ends_with("\u202f")) << texte;
      }
    }
  };
  for (const auto& groupe : GROUPES_LECONS) {
    verifier(groupe.titre);
    verifier(groupe.methode);
    for (const auto& lecon : groupe.lecons) {
      verifier(lecon.titre);
      verifier(lecon.principe);
      verifier(lecon.exemple);
      EXPECT_FALSE(lecon.exemple.empty());
      EXPECT_TRUE(lecon.principe.ends_with(".")) << lecon.principe;
      for (auto q : lecon.questions) {
        verifier(q);
        // Stricter than the check above: a question must end with an ordinary space and '?', so a
        // no-break space fails here.
        EXPECT_TRUE(q.ends_with(" ?")) << q;
      }
    }
  }
}

// The open rule: "x" a done step, "." one without answers; "o" open, "-" closed.
TEST(EtapesOuvertes, RegleDOuverture) {
  // A step is open if it is first, done itself, or right after a done one. In "...x..........."
  // index 0 is open as the first, 3 as done and 4 as its successor, while 1 and 2 stay closed.
  const struct {
    std::string faites;
    std::string ouvertes;
  } cas[] = {
      {"", ""},
      {".", "o"},
      {"x", "o"},
      {"...............", "o--------------"},
      {"x..............", "oo-------------"},
      {"xxx............", "oooo-----------"},  // the last step of chapter 1 opens chapter 2
      {".x.............", "ooo------------"},  // a step with answers is open, and opens the next
      {"...x...........", "o--oo----------"},
      {"x.x.x.x.x.x.x.x", "ooooooooooooooo"},
      {"..............x", "o-------------o"},
      {"xxxxxxxxxxxxxxx", "ooooooooooooooo"},
  };
  for (const auto& c : cas) {
    std::vector<bool> faites;
    for (char f : c.faites) faites.push_back(f == 'x');
    std::string ouvertes;
    for (bool o : etapes_ouvertes(faites)) ouvertes += o ? 'o' : '-';
    EXPECT_EQ(ouvertes, c.ouvertes) << c.faites;
  }
}

}  // namespace
}  // namespace zarn

/*
 * Checks the campaign's table of worlds and missions, and the lookup by key that reads it. Two
 * tests probe mission_par_cle with known keys and near misses; the last walks the whole table,
 * feeds each key back through the lookup and holds the totals to fixed numbers. Missions split in
 * two kinds: those with a verification, and those without, whose nombre counts questions. Adding
 * or removing a mission therefore means updating the expected figures here.
 */
#include "types/campagne.hpp"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "types/lecons.hpp"

namespace zarn {
namespace {

TEST(MissionParCle, TrouveLaMissionEtSonMonde) {
  auto trouvee = mission_par_cle("reseau.liens");
  ASSERT_TRUE(trouvee.has_value());
  EXPECT_EQ(trouvee->monde.cle, "reseau");
  EXPECT_EQ(trouvee->monde.numero, 3u);
  EXPECT_EQ(trouvee->monde.kanji, "絆");
  // Addresses are compared, so the lookup must refer to the table's own row, the fifth mission of
  // the third world, and not to a copy.
  EXPECT_EQ(&trouvee->mission, &MONDES_CAMPAGNE[2].missions[4]);
  EXPECT_EQ(trouvee->mission.verification, VerificationMission::Relations);
  EXPECT_EQ(trouvee->mission.nombre, 2u);
  EXPECT_FALSE(trouvee->mission.lecon.has_value());

  auto etape = mission_par_cle("etapes.combat");
  ASSERT_TRUE(etape.has_value());
  EXPECT_EQ(etape->mission.lecon, "histoire.bataille");
  EXPECT_FALSE(etape->mission.verification.has_value());
}

TEST(MissionParCle, SansValeur) {
  // The match is exact: a trailing space, another case or a cut key such as reseau.lien finds
  // nothing.
  for (const std::string cle :
       {"premisse", "reseau.liens ", "Reseau.liens", "RESEAU.LIENS", "heros.faiblesse", "", "reseau.lien", "reseau."}) {
    EXPECT_FALSE(mission_par_cle(cle).has_value()) << "« " << cle << " »";
  }
}

TEST(MondesCampagne, ParcoursDuCatalogue) {
  const std::size_t missions_par_monde[] = {4, 7, 5, 5, 5, 4};
  ASSERT_EQ(MONDES_CAMPAGNE.size(), 6u);
  std::size_t total = 0, a_questions = 0, questions = 0, a_compter = 0;
  std::set<std::string_view> cles;
  for (std::size_t m = 0; m < MONDES_CAMPAGNE.size(); ++m) {
    const auto& monde = MONDES_CAMPAGNE[m];
    EXPECT_EQ(monde.numero, m + 1);
    EXPECT_EQ(monde.missions.size(), missions_par_monde[m]) << monde.cle;
    EXPECT_EQ(monde.kanji.size(), 3u) << monde.cle;  // one CJK character in UTF-8
    for (const auto& mission : monde.missions) {
      ++total;
      EXPECT_TRUE(cles.insert(mission.cle).second) << mission.cle;
      EXPECT_TRUE(mission.cle.starts_with(std::string(monde.cle) + ".")) << mission.cle;
      auto trouvee = mission_par_cle(mission.cle);
      ASSERT_TRUE(trouvee.has_value());
      EXPECT_EQ(&trouvee->mission, &mission);
      EXPECT_EQ(&trouvee->monde, &monde);
      if (mission.lecon) {
        EXPECT_TRUE(lecon_par_cle(*mission.lecon).has_value()) << *mission.lecon;
      }
      if (!mission.verification) {
        ++a_questions;
        // Twenty missions of two or three questions reach 47 as 13 × 2 + 7 × 3.
        questions += mission.nombre;
        EXPECT_TRUE(mission.nombre == 2 || mission.nombre == 3) << mission.cle;
        EXPECT_EQ(mission.domaine, 0u) << mission.cle;
        continue;
      }
      ++a_compter;
      EXPECT_FALSE(mission.lecon.has_value()) << mission.cle;
      EXPECT_GE(mission.nombre, 1u);
      EXPECT_LE(mission.nombre, 5u);
      // The expected domaine follows from the kind of verification; a kind not named in the switch
      // counts as 3.
      unsigned domaine = 0;
      switch (*mission.verification) {
        case VerificationMission::Personnages:
        case VerificationMission::Relations: domaine = 0; break;
        case VerificationMission::FichesUnivers: domaine = 1; break;
        case VerificationMission::PartiesArcs:
        case VerificationMission::Chapitres: domaine = 2; break;
        default: domaine = 3; break;
      }
      EXPECT_EQ(mission.domaine, domaine) << mission.cle;
    }
  }
  EXPECT_EQ(total, 30u);
  EXPECT_EQ(a_questions, 20u);
  EXPECT_EQ(questions, 47u);
  EXPECT_EQ(a_compter, 10u);
}

}  // namespace
}  // namespace zarn

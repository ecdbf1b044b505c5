// The background loop's decisions, turn by turn, on a clock the table sets.
#include "serveur/google/decision_boucle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn::google {
namespace {

// One event in the loop's life. ms counts from the start of the scenario, and the flags matter
// only for the kind of step named beside them.
struct Pas {
  enum Genre { Tour, Run, Reveil } genre;
  int ms = 0;
  bool en_attente = false;  // Tour: changes wait
  bool attendu = false;     // Tour: a run is due
  bool reussi = false;      // Run
  bool hors_ligne = false;  // Run
};
Pas tour(int ms, bool en_attente, bool attendu) { return {Pas::Tour, ms, en_attente, attendu}; }
// Aggregate order matters: the two false values fill the fields of a Tour so that the results land
// in reussi and hors_ligne.
Pas run(int ms, bool reussi, bool hors_ligne = false) { return {Pas::Run, ms, false, false, reussi, hors_ligne}; }
Pas reveil(int ms) { return {Pas::Reveil, ms}; }

struct Scenario {
  const char* nom;
  std::vector<Pas> pas;
};

TEST(DecisionBoucle, Scenarios) {
  // Times count from the end of the last run, not its start: a run ending at 6,000 makes the next
  // due at 306,000, and 305,999 is still too early. A change first seen at 16,000 is due at
  // 24,000. An offline run ending at 6,000 blocks launches until 66,000, even after a wake-up.
  const std::vector<Scenario> scenarios = {
      {"le premier tour lance", {tour(5'000, false, true)}},
      {"sans changement, toutes les 300 s",
       {tour(5'000, false, true), run(6'000, true), tour(16'000, false, false), tour(305'999, false, false),
        tour(306'000, false, true)}},
      {"un changement part quand il attend depuis 8 s",
       {tour(5'000, false, true), run(6'000, true), tour(16'000, true, false), tour(23'999, true, false),
        tour(24'000, true, true)}},
      {"un changement disparu ne compte plus",
       {tour(5'000, false, true), run(6'000, true), tour(16'000, true, false), tour(26'000, false, false),
        tour(36'000, true, false)}},
      {"un succès remet l'attente à zéro",
       {tour(5'000, true, true), run(6'000, true), tour(16'000, true, false), tour(26'000, true, true)}},
      {"un échec autre que hors ligne relance à chaque tour",
       {tour(5'000, true, true), run(6'000, false), tour(16'000, true, true), run(17'000, false),
        tour(27'000, true, true)}},
      {"le réveil lance même sans changement",
       {tour(5'000, false, true), run(6'000, true), reveil(9'000), tour(9'000, false, true)}},
      {"hors ligne : 60 s de recul, réveil compris",
       {tour(5'000, true, true), run(6'000, false, true), reveil(20'000), tour(20'000, true, false),
        tour(65'999, true, false), tour(66'000, true, true)}},
      {"hors ligne sans changement : la période seule",
       {tour(5'000, false, true), run(6'000, false, true), tour(66'000, false, false), tour(306'000, false, true)}},
      {"un succès après hors ligne lève le recul",
       {tour(5'000, false, true), run(6'000, false, true), tour(66'000, true, false), tour(76'000, true, true),
        run(77'000, true), reveil(80'000), tour(80'000, false, true)}},
  };
  // Starting an hour after the default instant keeps the steps apart from a time point that was
  // never set.
  const auto zero = InstantBoucle{} + std::chrono::hours(1);
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.nom);
    MemoireBoucle m;
    for (std::size_t i = 0; i < s.pas.size(); ++i) {
      const auto& p = s.pas[i];
      const auto t = zero + std::chrono::milliseconds(p.ms);
      switch (p.genre) {
        case Pas::Tour: {
          // The decision comes with an updated memory, which must be kept: it holds when a change
          // was first seen, and without it the eight seconds would restart at each turn.
          const auto d = decider_tour(m, p.en_attente, t);
          EXPECT_EQ(d.lancer, p.attendu) << "pas " << i << " à " << p.ms << " ms";
          m = d.memoire;
          break;
        }
        case Pas::Run: m = apres_run(m, t, p.reussi, p.hors_ligne); break;
        // A wake-up launches nothing itself. It changes the memory, and the next turn decides.
        case Pas::Reveil: m = apres_reveil(m); break;
      }
    }
  }
}

TEST(DecisionBoucle, ReglesChangees) {
  // With a two-second period, 1,999 ms is too early and 2,000 ms is due. Neither check stores the
  // memory it gets back, so both start from the same finished run.
  const ReglesBoucle r{.attente_min = std::chrono::seconds(1), .periode = std::chrono::seconds(2)};
  const auto t = InstantBoucle{} + std::chrono::hours(1);
  MemoireBoucle m;
  m = decider_tour(m, false, t, r).memoire;
  m = apres_run(m, t, true, false);
  EXPECT_FALSE(decider_tour(m, false, t + std::chrono::milliseconds(1'999), r).lancer);
  EXPECT_TRUE(decider_tour(m, false, t + std::chrono::seconds(2), r).lancer);
}

}  // namespace
}  // namespace zarn::google

#include "serveur/rythme/detecteur.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace zarn::rythme;

namespace {

struct Bloc {
  float f0, f1;
  std::uint64_t t;
};

// "t:etat" or "t:bat f gros" for every event the sequence gives.
std::vector<std::string> derouler(DetecteurRythme& d, const std::vector<Bloc>& blocs) {
  std::vector<std::string> sortie;
  for (const auto& b : blocs) {
    auto r = d.mesurer(b.f0, b.f1, b.t);
    if (r.etat) sortie.push_back(std::to_string(b.t) + ":" + std::string(r.etat->etat));
    if (r.bat)
      sortie.push_back(std::to_string(b.t) + ":bat " + json_evenement_rythme(*r.bat).substr(15));  // after "f":
  }
  return sortie;
}

// Blocks every 25 ms from `debut` to `fin` included.
void ajouter(std::vector<Bloc>& v, std::uint64_t debut, std::uint64_t fin, float f0, float f1) {
  for (std::uint64_t t = debut; t <= fin; t += 25) v.push_back({f0, f1, t});
}

// A steady sound (f0 = 1) from 0 to 700 ms: the window is old enough for beats, its f0 mean is 1.
std::vector<Bloc> fond() {
  std::vector<Bloc> v;
  ajouter(v, 0, 700, 1.0f, 1.0f);
  return v;
}

std::vector<std::string> sans_etats(std::vector<std::string> v) {
  std::erase_if(v, [](const std::string& e) { return e.find(":bat") == std::string::npos; });
  return v;
}

}  // namespace

TEST(DetecteurRythme, PremiereMesureFenetreVide) {
  DetecteurRythme d;
  auto r = d.mesurer(5.0f, 0.00003f, 0);  // mean f1 = f1 / 2 = 1.5e-5: already sound
  EXPECT_FALSE(r.etat);
  EXPECT_FALSE(r.bat);
  EXPECT_EQ(d.bascule_depuis, 0u) << "la tenue vers « ecoute » commence";
  DetecteurRythme d2;
  d2.mesurer(5.0f, 0.000019f, 0);  // mean 0.95e-5: not sound
  EXPECT_FALSE(d2.bascule_depuis);
}

TEST(DetecteurRythme, TenuesDesEtats) {
  struct Cas {
    const char* nom;
    std::vector<Bloc> blocs;
    std::vector<std::string> attendus;
  };
  std::vector<Cas> cas;
  {
    std::vector<Bloc> v;
    ajouter(v, 0, 400, 0.0f, 1.0f);
    cas.push_back({"« ecoute » après 300 ms de son", v, {"300:ecoute"}});
  }
  {
    std::vector<Bloc> v{{0, 1, 0}, {0, 1, 290}};
    cas.push_back({"299 ms ne suffisent pas", v, {}});
  }
  {
    // The quiet block at 1300 (the window has emptied) cancels the hold begun at 0.
    std::vector<Bloc> v{{0, 1, 0}, {0, 0, 1300}, {0, 1, 1400}, {0, 1, 1650}, {0, 1, 1700}};
    cas.push_back({"un bloc calme annule la tenue", v, {"1700:ecoute"}});
  }
  {
    // Sound to 1000 ms, then quiet: the last loud block leaves the window at 2225, and
    // "silence" comes 1500 ms later.
    std::vector<Bloc> v;
    ajouter(v, 0, 1000, 0.0f, 1.0f);
    ajouter(v, 1025, 4000, 0.0f, 0.0f);
    cas.push_back({"« silence » après 1500 ms de calme", v, {"300:ecoute", "3725:silence"}});
  }
  {
    std::vector<Bloc> v;
    ajouter(v, 0, 400, 0.0f, std::numeric_limits<float>::quiet_NaN());
    cas.push_back({"NaN n'est jamais du son", v, {}});
  }
  for (const auto& c : cas) {
    DetecteurRythme d;
    EXPECT_EQ(derouler(d, c.blocs), c.attendus) << c.nom;
  }
}

TEST(DetecteurRythme, ForceDesBattements) {
  struct Cas {
    float ratio;
    const char* attendu;  // "" when no beat
  };
  const Cas cas[] = {
      {1.45f, ""},
      {1.5f, "0.25,\"gros\":false}"},
      {2.5f, "0.75,\"gros\":false}"},
      {3.0f, "1.0,\"gros\":false}"},
      {4.0f, "1.0,\"gros\":true}"},
  };
  for (const auto& c : cas) {
    DetecteurRythme d;
    auto v = fond();
    v.push_back({c.ratio, 1.0f, 725});
    auto bats = sans_etats(derouler(d, v));
    if (*c.attendu == 0) {
      EXPECT_TRUE(bats.empty()) << c.ratio;
    } else {
      EXPECT_EQ(bats, (std::vector<std::string>{std::string("725:bat ") + c.attendu})) << c.ratio;
    }
  }
}

// Which blocks may beat: the young window, the spacing, the rising edge, a zero mean, silence.
TEST(DetecteurRythme, ConditionsDuBattement) {
  struct Cas {
    const char* nom;
    std::vector<Bloc> suite;  // after the steady 0–700 ms
    std::vector<std::uint64_t> bats;
  };
  const std::vector<Cas> cas{
      {"fenêtre jeune à 600 ms", {}, {}},
      {"la fenêtre a plus de 600 ms", {{4, 1, 725}}, {725}},
      {"200 ms entre deux battements", {{4, 1, 725}, {1, 1, 750}, {4, 1, 925}}, {725, 925}},
      {"pas à 175 ms", {{4, 1, 725}, {1, 1, 750}, {4, 1, 900}, {1, 1, 925}}, {725}},
      {"front montant seulement", {{4, 1, 725}, {6, 1, 900}, {5, 1, 925}}, {725}},
      {"front montant après le pic bloqué", {{4, 1, 725}, {6, 1, 900}, {7, 1, 925}}, {725, 925}},
      {"f0 NaN", {{std::numeric_limits<float>::quiet_NaN(), 1, 725}}, {}},
  };
  for (const auto& c : cas) {
    DetecteurRythme d;
    std::vector<Bloc> v;
    ajouter(v, 0, 575, 1.0f, 1.0f);
    v.push_back({c.suite.empty() ? 4.0f : 1.0f, 1.0f, 600});  // a peak in a young window
    v.insert(v.end(), c.suite.begin(), c.suite.end());
    std::vector<std::uint64_t> bats;
    for (const auto& b : v)
      if (d.mesurer(b.f0, b.f1, b.t).bat) bats.push_back(b.t);
    EXPECT_EQ(bats, c.bats) << c.nom;
  }

  // A window of zero f0 (sound without bass): no ratio, no beat.
  DetecteurRythme d;
  std::vector<Bloc> v;
  ajouter(v, 0, 700, 0.0f, 1.0f);
  v.push_back({1.0f, 1.0f, 725});
  EXPECT_TRUE(sans_etats(derouler(d, v)).empty());
  // No sound (mean f1 below the threshold): no beat, however sharp the peak.
  DetecteurRythme q;
  v.clear();
  ajouter(v, 0, 700, 1e-7f, 1e-7f);
  v.push_back({1e-3f, 1e-7f, 725});
  EXPECT_TRUE(derouler(q, v).empty());
}

TEST(DetecteurRythme, FenetreEtRemiseAZero) {
  DetecteurRythme d;
  std::vector<Bloc> v;
  ajouter(v, 0, 2000, 1.0f, 1.0f);
  derouler(d, v);
  // Entries older than 1200 ms leave: 800..2000 stays (49 entries).
  EXPECT_EQ(d.historique.front().t, 800u);
  EXPECT_EQ(d.historique.size(), 49u);
  EXPECT_TRUE(d.son);
  d.remettre_a_zero();
  EXPECT_TRUE(d.historique.empty());
  EXPECT_FALSE(d.son);
  EXPECT_FALSE(d.dernier_bat);
  EXPECT_FALSE(d.bascule_depuis);
  EXPECT_EQ(d.f0_precedent, 0.0f);
}

TEST(EvenementRythme, Json) {
  EXPECT_EQ(json_evenement_rythme(EvenementRythme::de_etat("ecoute")), R"({"t":"etat","etat":"ecoute"})");
  EXPECT_EQ(json_evenement_rythme(EvenementRythme::bat(1.0f, true)), R"({"t":"bat","f":1.0,"gros":true})");
  EXPECT_EQ(json_evenement_rythme(EvenementRythme::bat(0.3f, false)), R"({"t":"bat","f":0.3,"gros":false})");
}

#include "serveur/rythme/capture.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "serveur/rythme/detecteur.hpp"
#include "serveur/rythme/tests/source_generee.hpp"

using namespace zarn::rythme;
using namespace zarn::rythme::test;
using namespace std::chrono_literals;

namespace {

// Records every signal; stops after `jusqua` ms of the capture's clock or at the n-th measurement.
struct Journal {
  std::vector<MesureRythme> mesures;
  int encores = 0;
  std::vector<std::string_view> fins;
  std::vector<std::chrono::milliseconds> moments_encore;
  std::uint64_t jusqua = 10'000;
  std::size_t mesures_max = SIZE_MAX;
  bool arret_au_premier_son = false;
  bool reponse_encore = true;
  HorlogeFictive* horloge = nullptr;

  RappelRythme rappel() {
    return [this](const SignalRythme& s) {
      if (const auto* m = std::get_if<MesureRythme>(&s)) {
        mesures.push_back(*m);
        if (arret_au_premier_son && m->f1 > 0) return false;
        return m->t < jusqua && mesures.size() < mesures_max;
      }
      if (std::holds_alternative<EncoreRythme>(s)) {
        ++encores;
        if (horloge) moments_encore.push_back(horloge->ecoule);
        return reponse_encore;
      }
      fins.push_back(std::get<FinRythme>(s).etat);
      return false;
    };
  }
};

}  // namespace

// Clicks at 120 BPM for 4 s, then nothing: beats 500 ms apart, then "silence".
TEST(CaptureRythme, ClicsA120BpmPuisSilence) {
  HorlogeFictive h;
  ScriptSource s;
  s.signal = clics(120, 4.0);
  Journal j;
  j.jusqua = 7000;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());

  DetecteurRythme d;
  std::vector<std::uint64_t> bats;
  std::vector<std::pair<std::uint64_t, std::string_view>> etats;
  for (const auto& m : j.mesures) {
    auto r = d.mesurer(m.f0, m.f1, m.t);
    if (r.etat) etats.emplace_back(m.t, r.etat->etat);
    if (r.bat) bats.push_back(m.t);
  }
  // The window must span 600 ms first: the clicks at 1.0 … 3.5 s beat.
  ASSERT_GE(bats.size(), 6u);
  ASSERT_LE(bats.size(), 7u);
  for (std::size_t i = 1; i < bats.size(); ++i) {
    EXPECT_GE(bats[i] - bats[i - 1], 470u) << i;
    EXPECT_LE(bats[i] - bats[i - 1], 530u) << i;
  }
  EXPECT_LT(bats.back(), 4000u);
  ASSERT_EQ(etats.size(), 2u);
  EXPECT_EQ(etats[0].second, "ecoute");
  EXPECT_LE(etats[0].first, 400u);
  EXPECT_EQ(etats[1].second, "silence");
  EXPECT_GT(etats[1].first, 4000u + 1500);
  // Blocks of 1116 frames: about 43 measurements a second while sound plays.
  std::size_t pendant = 0;
  for (const auto& m : j.mesures) pendant += m.t < 4000;
  EXPECT_NEAR(static_cast<double>(pendant), 4.0 * 48000 / 1116, 2.0);
  EXPECT_EQ(s.arrets, 1) << "arrêt demandé : la source est arrêtée";
}

// Nothing plays: a zero measurement at the first poll 23 ms or more after the previous one.
TEST(CaptureRythme, MesuresNullesSansPaquet) {
  HorlogeFictive h;
  ScriptSource s;
  s.aucun_paquet = true;
  Journal j;
  j.jusqua = 1000;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());
  ASSERT_GT(j.mesures.size(), 20u);
  for (std::size_t i = 0; i < j.mesures.size(); ++i) {
    EXPECT_EQ(j.mesures[i].f0, 0.0f);
    EXPECT_EQ(j.mesures[i].f1, 0.0f);
    if (i > 0) {
      EXPECT_EQ(j.mesures[i].t - j.mesures[i - 1].t, 30u);
    }
  }
  for (auto d : h.dormes) EXPECT_EQ(d, 10ms);
}

// A packet flagged silent counts as zeros, whatever its data: the block sums fall to 0, the
// low-passed one decaying.
TEST(CaptureRythme, PaquetsSilencieux) {
  HorlogeFictive h;
  ScriptSource s;
  s.silencieux = true;
  Journal j;
  j.jusqua = 500;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());
  ASSERT_GT(j.mesures.size(), 15u);
  for (const auto& m : j.mesures) {
    EXPECT_EQ(m.f0, 0.0f);
    EXPECT_EQ(m.f1, 0.0f);
  }
  // After sound, silent packets let the filters decay: f1 is 0 at once, f0 falls.
  HorlogeFictive h2;
  ScriptSource bruit;
  bruit.signal = [](std::uint64_t) { return 0.5f; };
  bruit.silencieux_des = 48000 / 2;
  Journal j2;
  j2.jusqua = 800;
  boucle_capture(ouvrir_generee(bruit, h2), h2, j2.rappel());
  std::vector<float> f0_apres;
  for (const auto& m : j2.mesures)
    if (m.t > 520) {
      EXPECT_EQ(m.f1, 0.0f);
      f0_apres.push_back(m.f0);
    }
  ASSERT_GT(f0_apres.size(), 3u);
  for (std::size_t i = 1; i < f0_apres.size(); ++i) EXPECT_LE(f0_apres[i], f0_apres[i - 1]);
  EXPECT_LT(f0_apres.back(), 1e-6f);
}

// A block goes on across packets and carries the time of the packet that completes it; a false
// answer stops at once, in the middle of a packet.
TEST(CaptureRythme, BlocsAChevalEtArretImmediat) {
  HorlogeFictive h;
  ScriptSource s;
  s.taille_paquet = 1000;
  s.signal = [](std::uint64_t) { return 0.25f; };
  Journal j;
  j.arret_au_premier_son = true;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());
  // 1000 frames are polled at 30 ms (no block yet: the idle rule sends a zero measurement), the
  // next 1000 at 50 ms: the first block ends in the second packet and carries its time.
  ASSERT_EQ(j.mesures.size(), 2u);
  EXPECT_EQ(j.mesures[0].t, 30u);
  EXPECT_EQ(j.mesures[0].f1, 0.0f);
  EXPECT_EQ(j.mesures[1].t, 50u);
  EXPECT_FLOAT_EQ(j.mesures[1].f1, 0.0625f);
  EXPECT_EQ(s.livrees, 2000u) << "le reste du paquet n'est pas lu";
  EXPECT_EQ(s.arrets, 1);

  // Packets of 3000 frames hold two blocks; stopping at the first leaves the second unsent.
  HorlogeFictive h2;
  ScriptSource gros;
  gros.taille_paquet = 3000;
  gros.signal = [](std::uint64_t) { return 0.25f; };
  Journal j2;
  j2.arret_au_premier_son = true;
  boucle_capture(ouvrir_generee(gros, h2), h2, j2.rappel());
  std::size_t sonores = 0;
  for (const auto& m : j2.mesures) sonores += m.f1 > 0;
  EXPECT_EQ(sonores, 1u);
}

// No output device: six set-ups 800 ms apart, "Encore" between them, then "indisponible".
TEST(CaptureRythme, SixEssaisPuisIndisponible) {
  HorlogeFictive h;
  ScriptSource s;
  s.toujours_ratee = true;
  Journal j;
  j.horloge = &h;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());
  EXPECT_EQ(s.ouvertures, 6);
  EXPECT_EQ(j.encores, 5);
  EXPECT_EQ(j.fins, std::vector<std::string_view>{"indisponible"});
  for (std::size_t i = 0; i < j.moments_encore.size(); ++i)
    EXPECT_EQ(j.moments_encore[i], std::chrono::milliseconds(800 * (i + 1)));

  // The hub answers "stop" to Encore (nobody listens): no further attempt.
  HorlogeFictive h2;
  ScriptSource s2;
  s2.toujours_ratee = true;
  Journal j2;
  j2.reponse_encore = false;
  boucle_capture(ouvrir_generee(s2, h2), h2, j2.rappel());
  EXPECT_EQ(s2.ouvertures, 1);
  EXPECT_EQ(j2.encores, 1);
  EXPECT_TRUE(j2.fins.empty());

  // A packet larger than half a second fails the attempt like any failure.
  HorlogeFictive h3;
  ScriptSource s3;
  s3.taille_paquet = 24001;
  Journal j3;
  boucle_capture(ouvrir_generee(s3, h3), h3, j3.rappel());
  EXPECT_EQ(s3.ouvertures, 6);
  EXPECT_EQ(j3.fins, std::vector<std::string_view>{"indisponible"});
}

// Failures count over the thread's whole life, and its clock runs on across attempts: times
// never go back for the detector.
TEST(CaptureRythme, UneHorlogeParFilAcrossLesEssais) {
  HorlogeFictive h;
  ScriptSource s;
  s.signal = clics(120, 100);
  s.panne_apres = {200, 200, 200, 200, 200, 200};
  Journal j;
  j.jusqua = 60'000;
  boucle_capture(ouvrir_generee(s, h), h, j.rappel());
  EXPECT_EQ(s.ouvertures, 6);
  EXPECT_EQ(j.fins, std::vector<std::string_view>{"indisponible"});
  ASSERT_GT(j.mesures.size(), 100u);
  for (std::size_t i = 1; i < j.mesures.size(); ++i) EXPECT_GE(j.mesures[i].t, j.mesures[i - 1].t) << i;
  EXPECT_GT(j.mesures.back().t, 5 * 800u);
}

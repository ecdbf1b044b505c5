// The rhythm capture's own cost: filtering 48 kHz stereo into blocks and running the detector,
// for four seconds of music (clicks at 120 BPM over a steady tone). The CPU share of one core while
// music plays is one over items_per_second (seconds of audio per second of CPU). The counter `latence_ms` is how
// long after a click's onset its beat is decided, on the capture's clock (packets of 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>

#include "serveur/rythme/capture.hpp"
#include "serveur/rythme/detecteur.hpp"
#include "serveur/rythme/tests/source_generee.hpp"

using namespace zarn::rythme;
using namespace zarn::rythme::test;

namespace {

std::function<float(std::uint64_t)> musique() {
  auto c = clics(120, 1e9);
  return [c](std::uint64_t i) {
    return c(i) + 0.05f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 48000));
  };
}

void BM_CaptureEtDetection(benchmark::State& state) {
  double latence = 0;
  for (auto _ : state) {
    HorlogeFictive h;
    ScriptSource s;
    s.signal = musique();
    DetecteurRythme d;
    std::vector<std::uint64_t> bats;
    RappelRythme rappel = [&](const SignalRythme& sig) {
      const auto* m = std::get_if<MesureRythme>(&sig);
      if (!m) return false;
      if (d.mesurer(m->f0, m->f1, m->t).bat) bats.push_back(m->t);
      return m->t < 4000;
    };
    // Four seconds, so that the window is old enough to beat; timed per second below.
    boucle_capture(ouvrir_generee(s, h), h, rappel);
    double somme = 0;
    for (auto t : bats) somme += static_cast<double>(t % 500);  // clicks start on each 500 ms
    latence = bats.empty() ? -1 : somme / static_cast<double>(bats.size());
    benchmark::DoNotOptimize(bats.data());
  }
  state.counters["latence_ms"] = latence;
  state.SetItemsProcessed(state.iterations() * 4);  // seconds of audio
}
BENCHMARK(BM_CaptureEtDetection)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The analysis of a manuscript that writes one name in a great many letter cases, against the
// same number of bytes with one spelling, in the same run: the names' spellings are indexed, so
// both take about the same time.
//   build/bench/bench_graphies   (Arg: the number of spellings; the text is the same size)
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/manuscrit_genere.hpp"
#include "import/analyse/analyse.hpp"

namespace {

using namespace zarn;

// About 18 MB of text: as many sentences as the largest count of spellings measured.
constexpr std::size_t PHRASES = 400'000;

void BM_AnalyseGraphies(benchmark::State& etat) {
  const std::string texte = bench::manuscrit_graphies_txt(PHRASES, static_cast<std::size_t>(etat.range(0)));
  const std::vector<manuscrit::FichierManuscrit> fichiers{{"graphies.txt", texte}};
  for (auto _ : etat) {
    auto analyse = manuscrit::analyser(
        fichiers, [](std::uint8_t, std::string_view, std::string_view) { return true; }, LecteurPdf{});
    if (!analyse) etat.SkipWithError("analyse arrêtée");
    benchmark::DoNotOptimize(analyse);
  }
  etat.counters["octets"] = static_cast<double>(texte.size());
}
BENCHMARK(BM_AnalyseGraphies)->Arg(1)->Arg(400'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

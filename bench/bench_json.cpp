// Reading and writing a request body of about 2 MiB (the default body limit) through the
// strict reader and the fixed-form writer, against nlohmann's own parse and dump.
#include <benchmark/benchmark.h>

#include <string>

#include "types/json.hpp"

namespace {

const std::string& corps_2_mio() {
  static const std::string texte = [] {
    // Each point mixes an integer, a name with multi-byte characters, two decimals and a boolean,
    // so number and string handling both weigh in the result.
    const auto point = [](int i) {
      zarn::json::JsonOrdonne p = zarn::json::JsonOrdonne::object();
      p["id"] = i;
      p["nom"] = "Repère n°" + std::to_string(i) + " — « é »";
      p["x"] = i * 0.37;
      p["y"] = 1000.0 - i * 1.25e-3;
      p["visible"] = i % 2 == 0;
      return p;
    };
    // The size of one sample point plus its comma sets how many are written. At 100 bytes, indices
    // 0 to 20,971 would pass the test below. The total is approximate, since points vary in
    // length.
    const auto taille = zarn::json::ecrire(point(50000)).size() + 1;
    zarn::json::JsonOrdonne points = zarn::json::JsonOrdonne::array();
    for (std::size_t i = 0; i * taille < 2 * 1024 * 1024; ++i) points.push_back(point(static_cast<int>(i)));
    return zarn::json::ecrire(points);
  }();
  return texte;
}

void BM_lire_ordonne(benchmark::State& etat) {
  const auto& texte = corps_2_mio();
  // The value built is destroyed within the round, so freeing the tree is timed along with the
  // parse, here and for nlohmann.
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::json::lire_ordonne(texte));
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

void BM_nlohmann_parse(benchmark::State& etat) {
  const auto& texte = corps_2_mio();
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::json::JsonOrdonne::parse(texte));
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

void BM_ecrire(benchmark::State& etat) {
  const auto& texte = corps_2_mio();
  // Read once before the loop, so that only the writing is timed.
  const auto valeur = *zarn::json::lire_ordonne(texte);
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::json::ecrire(valeur));
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

void BM_nlohmann_dump(benchmark::State& etat) {
  const auto& texte = corps_2_mio();
  const auto valeur = *zarn::json::lire_ordonne(texte);
  for (auto _ : etat) benchmark::DoNotOptimize(valeur.dump());
  // The rate uses the size of the source text, not of what dump returns, so both writers are
  // measured against the same number of bytes.
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

BENCHMARK(BM_lire_ordonne)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ecrire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nlohmann_dump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

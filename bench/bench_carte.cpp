// The world map at its limits (about 2 MiB of JSON): the strict reading, the one-pass writing,
// the checked save, and the start-up takeover with nothing waiting (its one query).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/carte_maximale.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/reprise_cartes.hpp"

namespace {

using namespace zarn;
using namespace zarn::carte_monde;
using bench::carte_maximale;

void BM_lire_carte_maximale(benchmark::State& etat) {
  // The text comes from the program's own writer and is built before the loop, so only the reading
  // is timed.
  const auto texte = ecrire_carte_monde_json(carte_maximale());
  etat.counters["octets"] = static_cast<double>(texte.size());
  for (auto _ : etat) benchmark::DoNotOptimize(lire_carte_monde_json(texte));
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

void BM_ecrire_carte_maximale(benchmark::State& etat) {
  const auto& c = carte_maximale();
  std::size_t n = 0;
  for (auto _ : etat) {
    auto t = ecrire_carte_monde_json(c);
    n = t.size();
    benchmark::DoNotOptimize(t);
  }
  // The map never changes, so the size of the last text stands for every pass when the throughput
  // is worked out.
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * n));
}

// The directory is named by process id, so both benchmarks that use it get the same path. Removing
// it at the end gives the next one a fresh database, where the inserted project gets id 1 again.
struct BaseTemporaire {
  std::filesystem::path dossier =
      std::filesystem::temp_directory_path() / ("zarn-bench-carte-" + std::to_string(getpid()));
  BasePartagee base;
  BaseTemporaire() {
    std::filesystem::create_directories(dossier);
    base = *ouvrir_base(dossier);
    avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Atlas')"); });
  }
  ~BaseTemporaire() { std::filesystem::remove_all(dossier); }
};

// The save targets id 1, the project inserted by the constructor. Going through avec_base on each
// pass puts the cost of reaching the connection in the time as well.
void BM_enregistrer_carte_maximale(benchmark::State& etat) {
  BaseTemporaire t;
  for (auto _ : etat)
    benchmark::DoNotOptimize(
        avec_base(t.base, [](Connexion& c) { return enregistrer_carte_monde(c, 1, carte_maximale()); }));
}

// The database holds one project and no map.
void BM_reprise_sans_ancienne_carte(benchmark::State& etat) {
  BaseTemporaire t;
  for (auto _ : etat) benchmark::DoNotOptimize(avec_base(t.base, reprendre));
}

BENCHMARK(BM_lire_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ecrire_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_enregistrer_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reprise_sans_ancienne_carte)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

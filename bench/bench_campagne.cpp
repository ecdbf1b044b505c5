// The campaign and the scene list of a long story (5,000 scenes, 2 million words): what the
// routes do once routed (one lock holding, every scene read and counted, the reply written), and
// the word count alone in MB/s.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/routes_banc.hpp"
#include "bench/scenes_longues.hpp"
#include "noyau/base/base.hpp"
#include "types/mots.hpp"

namespace {

constexpr int SCENES = 5000;
// Tokens written; about one in eleven is punctuation, so some 2 million of them are words.
constexpr std::int64_t MOTS = 2'200'000;

struct Histoire : zarn::bench::BaseTemporaire {
  std::int64_t manga = 0;
  std::size_t octets_texte = 0;

  Histoire() {
    auto r = zarn::avec_base(base, [&](zarn::Connexion& c) {
      c.exec("INSERT INTO manga (titre) VALUES ('Compas')");
      manga = c.getLastInsertRowid();
      zarn::bench::ajouter_scenes_longues(c, manga, SCENES, MOTS);
      octets_texte =
          static_cast<std::size_t>(c.execAndGet("SELECT sum(length(CAST(texte AS BLOB))) FROM scene").getInt64());
    });
    if (!r) throw std::runtime_error(zarn::debug_erreur(r.error()));
  }

  zarn::bench::RoutesBanc routes{base};
};

Histoire& histoire() {
  static Histoire h;
  return h;
}

void BM_get_campagne(benchmark::State& etat) {
  auto& h = histoire();
  const std::string chemin = "/api/mangas/" + std::to_string(h.manga) + "/campagne";
  for (auto _ : etat) {
    auto r = h.routes.get(chemin, "jour=2024-12-30");
    if (r.statut != 200) etat.SkipWithError(r.corps.c_str());
    benchmark::DoNotOptimize(r.corps.data());
  }
}
BENCHMARK(BM_get_campagne)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_get_scenes(benchmark::State& etat) {
  auto& h = histoire();
  const std::string chemin = "/api/mangas/" + std::to_string(h.manga) + "/scenes";
  std::size_t octets = 0;
  for (auto _ : etat) {
    auto r = h.routes.get(chemin);
    if (r.statut != 200) etat.SkipWithError(r.corps.c_str());
    octets = r.corps.size();
  }
  etat.counters["octets_reponse"] = static_cast<double>(octets);
}
BENCHMARK(BM_get_scenes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_compter_mots(benchmark::State& etat) {
  auto& h = histoire();
  std::string tout;
  auto r = zarn::avec_base(h.base, [&](zarn::Connexion& c) {
    SQLite::Statement st(c, "SELECT texte FROM scene");
    while (st.executeStep()) tout += st.getColumn(0).getString();
  });
  if (!r) etat.SkipWithError("lecture impossible");
  std::uint64_t mots = 0;
  for (auto _ : etat) {
    mots = zarn::compter_mots(tout);
    benchmark::DoNotOptimize(mots);
  }
  etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations()) * static_cast<std::int64_t>(tout.size()));
  etat.counters["mots"] = static_cast<double>(mots);
}
BENCHMARK(BM_compter_mots)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

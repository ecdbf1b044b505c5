// The characters screen on the long story (10 parts, 100 arcs, 2,000 chapters, 500 sheets,
// 50,000 ideas, 1,000 links with 5 states each): GET personnages, GET personnages/{id} of a
// character with many ideas, links and answers, and a chapter moved inside its 20-chapter arc,
// alone and through the route that answers the whole map. Handlers are called as the server
// calls them, without the socket. Goal: each under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/histoire_routee.hpp"
#include "serveur/personnages/deplacements.hpp"

using namespace zarn;

namespace {

using Histoire = bench::HistoireRoutee;

const Histoire& histoire() {
  static const Histoire h;
  return h;
}

using bench::verifier_reponse;

void BM_get_personnages(benchmark::State& etat) {
  const auto& h = histoire();
  bench::mesurer_get(etat, h, h.chemin("/personnages"));
}

void BM_get_personnage(benchmark::State& etat) {
  const auto& h = histoire();
  bench::mesurer_get(etat, h, h.chemin("/personnages/" + std::to_string(h.h.personnages[1])));
}

// The first chapter of the middle arc goes to the end of its arc and back: one transaction that
// renumbers the arc's 20 chapters.
void BM_deplacer_chapitre(benchmark::State& etat) {
  const auto& h = histoire();
  const auto chapitre = h.h.chapitres[1000];
  std::uint64_t index = 99;
  for (auto _ : etat) {
    auto r = avec_base(h.base, [&](Connexion& c) {
      return deplacer_element(c, h.h.manga_id, {{NiveauPlace::Chapitre, chapitre}, std::nullopt, index});
    });
    if (!r) etat.SkipWithError(debug_erreur(r.error()).c_str());
    index = index == 0 ? 99 : 0;
  }
}

// The characters screen's move of a chapter to the end of another arc, answering the whole map.
void BM_post_chapitre_vers_autre_arc(benchmark::State& etat) {
  const auto& h = histoire();
  const auto chemin = h.chemin("/chapitres/" + std::to_string(h.h.chapitres[1001]));
  const std::string corps[2] = {R"({"arc_id":)" + std::to_string(h.h.arcs[10]) + R"(,"titre":"Chapitre déplacé"})",
                                R"({"arc_id":)" + std::to_string(h.h.arcs[50]) + R"(,"titre":"Chapitre déplacé"})"};
  std::size_t octets = 0, tour = 0;
  for (auto _ : etat) verifier_reponse(etat, h.appeler(http::Methode::Post, chemin, corps[tour++ % 2]), octets);
  etat.counters["octets_reponse"] = static_cast<double>(octets);
}

}  // namespace

BENCHMARK(BM_get_personnages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_personnage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_deplacer_chapitre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_chapitre_vers_autre_arc)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

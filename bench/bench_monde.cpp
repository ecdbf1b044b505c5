// The story map and the level pages on the long story (10 parts, 100 arcs, 2,000 chapters, 500
// sheets, 50,000 ideas, 10,000 placed, 1,000 links with 5 states each): GET monde, GET of the
// page of the part with the most chapters, and a chapter moved inside its arc through the route
// that answers the whole map. Handlers are called as the server calls them, without the socket,
// on one connection. Goal: each under 10 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/histoire_routee.hpp"
#include "serveur/carte_histoire/monde.hpp"

using namespace zarn;

namespace {

using bench::verifier_reponse;

const bench::HistoireRoutee& histoire() {
  static const bench::HistoireRoutee h;
  return h;
}

// The part whose arcs hold the most chapters (the first of them on a tie).
std::int64_t plus_grande_partie(const bench::HistoireRoutee& h) {
  auto r = avec_base(h.base, [&](Connexion& c) {
    SQLite::Statement st(c,
                         "SELECT a.partie_id FROM arc a JOIN chapitre ch ON ch.arc_id = a.id "
                         "WHERE a.manga_id = ?1 AND a.partie_id IS NOT NULL "
                         "GROUP BY a.partie_id ORDER BY count(*) DESC, a.partie_id LIMIT 1");
    st.bind(1, h.h.manga_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
  });
  if (!r) throw std::runtime_error(debug_erreur(r.error()));
  return *r;
}

void BM_charger_monde(benchmark::State& etat) {
  const auto& h = histoire();
  for (auto _ : etat) {
    auto m = avec_base(h.base, [&](Connexion& c) { return charger_monde(c, h.h.manga_id); });
    if (!m) etat.SkipWithError(debug_erreur(m.error()).c_str());
    benchmark::DoNotOptimize(m);
  }
}

void BM_get_monde(benchmark::State& etat) {
  const auto& h = histoire();
  bench::mesurer_get(etat, h, h.chemin("/monde"));
}

void BM_get_niveau_plus_grande_partie(benchmark::State& etat) {
  const auto& h = histoire();
  bench::mesurer_get(etat, h, h.chemin("/niveau/partie/" + std::to_string(plus_grande_partie(h))));
}

void BM_get_niveau_chapitre(benchmark::State& etat) {
  const auto& h = histoire();
  bench::mesurer_get(etat, h, h.chemin("/niveau/chapitre/" + std::to_string(h.h.chapitres[1000])));
}

// The first chapter of the middle arc goes to the end of its arc and back: one transaction that
// renumbers the arc's 20 chapters, then the whole map as the reply.
void BM_post_monde_deplacer(benchmark::State& etat) {
  const auto& h = histoire();
  const auto chemin = h.chemin("/monde/deplacer");
  const auto quoi = R"({"quoi":{"niveau":"chapitre","id":)" + std::to_string(h.h.chapitres[1000]) + "},";
  const std::string corps[2] = {quoi + R"("index":99})", quoi + R"("index":0})"};
  std::size_t octets = 0, tour = 0;
  for (auto _ : etat) verifier_reponse(etat, h.appeler(http::Methode::Post, chemin, corps[tour++ % 2]), octets);
  etat.counters["octets_reponse"] = static_cast<double>(octets);
}

}  // namespace

BENCHMARK(BM_charger_monde)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_monde)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_niveau_plus_grande_partie)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_niveau_chapitre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_post_monde_deplacer)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

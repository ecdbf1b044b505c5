// The agent's memory on the long story (10 parts, 100 arcs, 2,000 chapters, 500 sheets, 50,000
// ideas, 10,000 placed, 1,000 links with 5 states each) plus 2,000 Bible facts: memoire_agent as
// the story-map screen and a character's screen ask for it, and the full-text search for a rare
// word and for a prefix shared by most ideas. Goals: the memory under 50 ms, a search under 20 ms,
// except where a word of the request is in most ideas: every match is then ranked with bm25, a
// cost that grows with the story.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/histoire_et_faits.hpp"
#include "bench/memoire_banc.hpp"
#include "serveur/communs/passages.hpp"
#include "serveur/memoire/memoire_agent.hpp"

namespace {

using namespace zarn;

bench::HistoireEtFaits& donnees() {
  static bench::HistoireEtFaits d;
  return d;
}

void memoire(benchmark::State& etat, std::string_view lieu, std::string_view demande) {
  auto& d = donnees();
  bench::mesurer_memoire_agent(etat, d.base, d.h.manga_id, lieu, demande);
}

// The story map: no sheet named, the cursor's chapter as the point of the story.
void BM_memoire_agent_carte(benchmark::State& etat) {
  memoire(etat, "Carte de l'histoire", "Qu'est-ce qui se passe ensuite, après ce chapitre ?");
}

// A character's sheet, named in the place and the request, with its ideas, links and passages.
void BM_memoire_agent_personnage(benchmark::State& etat) {
  memoire(etat, "Fiche Personnage 42", "Quel secret Personnage 42 cache-t-il à son rival ?");
}

void chercher(benchmark::State& etat, std::string_view demande) {
  auto& d = donnees();
  const auto requete = requete_recherche(demande, false, false);
  if (!requete) throw std::runtime_error("aucun mot");
  std::size_t trouves = 0;
  for (auto _ : etat) {
    auto r = avec_base(d.base, [&](Connexion& c) { return chercher_passages(c, d.h.manga_id, *requete, 40); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    trouves = r->size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["hits"] = static_cast<double>(trouves);
}

void BM_chercher_passages_mot_rare(benchmark::State& etat) { chercher(etat, "obsidienne"); }
// "sec" starts "secret", in every idea of the fixture.
void BM_chercher_passages_prefixe_courant(benchmark::State& etat) { chercher(etat, "sec"); }

}  // namespace

BENCHMARK(BM_memoire_agent_carte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memoire_agent_personnage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_passages_mot_rare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_passages_prefixe_courant)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

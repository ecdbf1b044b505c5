// Suggestion over the whole catalogue, as the command palette runs it on every keystroke.
#include <benchmark/benchmark.h>

#include "types/commandes/catalogue.hpp"
#include "types/commandes/suggestion.hpp"

namespace {

// Runs both entry points once before timing, so that any work done only on a first call stays
// outside the measured loops.
void prechauffer() {
  zarn::catalogue_commandes();
  zarn::suggerer_commandes("cree", "", 1);
}

void BM_suggestion_prefixe(benchmark::State& etat) {
  prechauffer();
  for (auto _ : etat) {
    benchmark::DoNotOptimize(zarn::suggerer_commandes("crée un perso", "#/m/1/personnages", 14));
  }
}
BENCHMARK(BM_suggestion_prefixe)->Unit(benchmark::kMicrosecond);

// The shortest input measured: one unfinished word with its accent, to set against the whole
// sentence below.
void BM_suggestion_un_mot(benchmark::State& etat) {
  prechauffer();
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::suggerer_commandes("dépl", "#/m/1/histoire", 14));
}
BENCHMARK(BM_suggestion_un_mot)->Unit(benchmark::kMicrosecond);

// A full sentence of story talk holding several verbs, to show how the cost grows with the number
// of words typed.
void BM_suggestion_phrase_longue(benchmark::State& etat) {
  prechauffer();
  const char* phrase =
      "Au chapitre huit, Rin et Kai se réconcilient après la dispute au port, note l'idée dans la réserve et "
      "déplace la scène de la fuite juste avant le duel final pour que le retournement tombe mieux";
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::suggerer_commandes(phrase, "#/m/1/histoire/plan", 14));
}
BENCHMARK(BM_suggestion_phrase_longue)->Unit(benchmark::kMicrosecond);

// Needs no warm-up, since the construction itself is timed: each pass builds the catalogue again.
void BM_construction_catalogue(benchmark::State& etat) {
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::construire_catalogue());
}
BENCHMARK(BM_construction_catalogue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The power screen of a large manga: 12 systems of 12 branches, 200 techniques and 50 rules
// each, 100 users with 20 rises, 50 chapters, and 500 rubriques and power sheets whose emblems
// carry 100 KB pictures. What every power route does: load the whole state (with its warnings)
// under the lock, then write the body.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/pouvoirs_longs.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/reponse.hpp"
#include "types/pouvoir/coherence.hpp"
#include "types/pouvoir/corps.hpp"

namespace {

using namespace zarn;

constexpr std::size_t IMAGE = 100 * 1024;  // per emblem; the second data set has none

// A story of 50 chapters and 100 characters using 12 power systems (12 branches, 200 techniques
// and 50 rules each) and 500 rubriques and power sheets: the power screen at its largest.
struct Donnees : bench::BaseTemporaire {
  std::int64_t manga = 0;

  explicit Donnees(std::size_t image) {
    bench::ParametresPouvoirs pouvoirs;
    pouvoirs.image = image;
    auto r = avec_base(base, [&](Connexion& c) { return bench::remplir_ecran_pouvoir(c, pouvoirs); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    manga = *r;
  }
};

Donnees& donnees(std::size_t image = IMAGE) {
  static Donnees avec(IMAGE);
  static Donnees sans(0);
  return image ? avec : sans;
}

// Arg: the size of each emblem's picture (0: emblems with a symbol only).
void BM_charger_et_ecrire_etat_pouvoir(benchmark::State& etat) {
  auto& d = donnees(static_cast<std::size_t>(etat.range(0)));
  std::size_t octets = 0;
  for (auto _ : etat) {
    auto r = ecrire_etat_pouvoir(avec_base(d.base, [&](Connexion& c) { return charger_etat_pouvoir(c, d.manga); }));
    if (r.statut != 200) etat.SkipWithError("statut inattendu");
    octets = r.corps.size();
    benchmark::DoNotOptimize(r);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * octets));
  etat.counters["octets_corps"] = static_cast<double>(octets);
}
BENCHMARK(BM_charger_et_ecrire_etat_pouvoir)->Arg(IMAGE)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_charger_etat_pouvoir(benchmark::State& etat) {
  auto& d = donnees();
  for (auto _ : etat) {
    auto r = avec_base(d.base, [&](Connexion& c) { return charger_etat_pouvoir(c, d.manga); });
    if (!r) etat.SkipWithError("chargement en échec");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_charger_etat_pouvoir)->Unit(benchmark::kMillisecond);

void BM_ecrire_corps_pouvoir(benchmark::State& etat) {
  auto& d = donnees();
  auto e = avec_base(d.base, [&](Connexion& c) { return charger_etat_pouvoir(c, d.manga); });
  if (!e) throw std::runtime_error("chargement en échec");
  for (auto _ : etat) benchmark::DoNotOptimize(ecrire_corps_pouvoir(*e));
}
BENCHMARK(BM_ecrire_corps_pouvoir)->Unit(benchmark::kMillisecond);

void BM_verifier_coherence_pouvoirs(benchmark::State& etat) {
  auto& d = donnees();
  auto e = avec_base(d.base, [&](Connexion& c) { return charger_etat_pouvoir(c, d.manga); });
  if (!e) throw std::runtime_error("chargement en échec");
  std::size_t alertes = 0;
  for (auto _ : etat) {
    auto a = verifier_coherence_pouvoirs(*e);
    alertes = a.size();
    benchmark::DoNotOptimize(a);
  }
  etat.counters["alertes"] = static_cast<double>(alertes);
}
BENCHMARK(BM_verifier_coherence_pouvoirs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

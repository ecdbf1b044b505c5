// The dashboard and the project summary of the long story (50,000 ideas, 5,000 of them in the
// reserve, 2,000 path answers) with 1,000 filed sessions of 12 ideas and an open session of 40
// notebook ideas. Routes are called as the server calls them, without the socket. Goal: the
// dashboard under 20 ms.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/appel_route.hpp"
#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "serveur/fonctionnalites.hpp"

using namespace zarn;

namespace {

struct Bord : bench::BaseTemporaire {
  banc::HistoireLongue h;
  http::Routeur routeur;

  Bord() {
    auto r = avec_base(base, [](Connexion& c) -> Resultat<banc::HistoireLongue> {
      auto h = TRY(banc::remplir_histoire_longue(c));
      TRY(banc::ajouter_seances(c, h.manga_id, 1000, 12, 40));
      return h;
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    h = std::move(*r);
    EtatServeur etat;
    etat.base = base;
    routeur = routeur_api(etat);
  }
};

Bord& bord() {
  static Bord b;
  return b;
}

void lire(benchmark::State& etat, const std::string& suite) {
  auto& b = bord();
  const std::string chemin = "/api/mangas/" + std::to_string(b.h.manga_id) + suite;
  for (auto _ : etat) {
    const auto r = bench::appeler_route(b.routeur, http::Methode::Get, chemin);
    if (r.statut != 200) etat.SkipWithError(("statut " + std::to_string(r.statut) + " : " + r.corps).c_str());
    etat.counters["octets_reponse"] = static_cast<double>(r.corps.size());
  }
}

void BM_get_bord(benchmark::State& etat) { lire(etat, "/bord"); }
void BM_get_apercu(benchmark::State& etat) { lire(etat, ""); }

}  // namespace

BENCHMARK(BM_get_bord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_get_apercu)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

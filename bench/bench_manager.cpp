// The manager's context on the long story (10 parts, 100 arcs, 2,000 chapters, 500 sheets,
// 50,000 ideas, 1,000 links) with 2,000 Bible facts and 40 earlier exchanges: contexte_manager
// as an agent request on the character screen and on the story screen builds it, in one locked
// step before every model call. Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/histoire_et_faits.hpp"
#include "serveur/agent/consigne.hpp"
#include "serveur/agent/echange.hpp"

namespace {

using namespace zarn;

bench::HistoireEtFaits& donnees() {
  static bench::HistoireEtFaits d([](Connexion& c, std::int64_t manga) -> Resultat<void> {
    for (int k = 0; k < 40; ++k)
      TRY(agent::garder_echange_agent(c, manga, "Crée le chapitre " + std::to_string(k), "Mode Histoire",
                                      "✅ Chapitre **créé**.", std::nullopt, agent::LotActions{}, {}));
    return {};
  });
  return d;
}

void contexte(benchmark::State& etat, std::string message, std::string ecran, std::string lieu) {
  auto& d = donnees();
  agent::DemandeAgent demande;
  demande.message = std::move(message);
  demande.ecran = std::move(ecran);
  demande.lieu = std::move(lieu);
  const auto commandes = manager::commandes_utiles(demande.message, demande.ecran);
  std::size_t octets = 0;
  for (auto _ : etat) {
    auto r = avec_base(
        d.base, [&](Connexion& c) { return manager::contexte_manager(c, d.h.manga_id, demande, commandes, Ecran{}); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    octets = 0;
    for (const auto& m : *r) octets += m.content.size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["octets"] = static_cast<double>(octets);
}

// A question on a character: skills, the sheet named, the character screen's names.
void BM_contexte_manager_personnage(benchmark::State& etat) {
  contexte(etat, "Que penses-tu du secret de Personnage 42 ?", "#/m/1/personnages", "Fiche Personnage 42");
}

// An order on the story screen: no skills, the scene names of the story screen.
void BM_contexte_manager_histoire(benchmark::State& etat) {
  contexte(etat, "Ajoute un chapitre après le tournoi", "#/m/1/histoire", "Carte de l'histoire");
}

}  // namespace

BENCHMARK(BM_contexte_manager_personnage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_contexte_manager_histoire)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

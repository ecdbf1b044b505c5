// The project search (GET /cherche through its registered handler) over the long story with
// about two million indexed words: 50,000 ideas, 2,000 facts, 2,500 past exchanges of about 450
// words and a summary of every sheet and arc. A rare word ("obsidienne", in a few facts and
// exchanges) and a prefix shared by most ideas ("sec", of "secret"). Goals: under 20 ms for the
// rare word, under 50 ms for the common prefix.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/routes_banc.hpp"
#include "types/json.hpp"

namespace {

using namespace zarn;

struct Donnees : bench::BaseTemporaire {
  banc::HistoireLongue h;
  double mots_indexes = 0;

  Donnees() {
    auto r = avec_base(base, [&](Connexion& c) -> Resultat<void> {
      h = TRY(banc::remplir_histoire_longue(c));
      TRY(banc::ajouter_textes_recherche(c, h.manga_id));
      // Words as the index cuts them: runs between spaces are close enough for the figure.
      mots_indexes = c.execAndGet(
                          "SELECT SUM((length(titre) - length(replace(titre, ' ', '')) + (titre <> '')) + "
                          "(length(texte) - length(replace(texte, ' ', '')) + (texte <> ''))) FROM cherche")
                         .getDouble();
      return {};
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
  }
};

Donnees& donnees() {
  static Donnees d;
  return d;
}

void chercher(benchmark::State& etat, const std::string& q) {
  auto& d = donnees();
  const bench::RoutesBanc routes(d.base);
  const std::string chemin = "/api/mangas/" + std::to_string(d.h.manga_id) + "/cherche";
  std::string corps;
  for (auto _ : etat) {
    auto r = routes.get(chemin, "q=" + q);
    if (r.statut != 200) throw std::runtime_error(r.corps);
    benchmark::DoNotOptimize(r);
    corps = std::move(r.corps);
  }
  etat.counters["trouves"] = static_cast<double>(json::lire(corps)->at("trouves").size());
  etat.counters["mots_indexes"] = d.mots_indexes;
}

void BM_cherche_mot_rare(benchmark::State& etat) { chercher(etat, "obsidienne"); }
void BM_cherche_prefixe_courant(benchmark::State& etat) { chercher(etat, "sec"); }
// Ten words never found together: the strict pass finds nothing, the loose one runs.
void BM_cherche_dix_mots_puis_ou(benchmark::State& etat) {
  chercher(etat, "obsidienne%20talisman%20lanterne%20marchand%20pluie%20chemin%20sabre%20toits%20aube%20zephyr");
}

}  // namespace

BENCHMARK(BM_cherche_mot_rare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cherche_prefixe_courant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cherche_dix_mots_puis_ou)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Power writes on the power screen at its largest: 12 systems of 200 techniques, 500 power sheets
// and 200 rubriques, through the real route handlers. A write answers the whole state, so each
// call is the change, the reload with its warnings, and the body written.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/appel_route.hpp"
#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/pouvoirs_longs.hpp"
#include "serveur/fonctionnalites.hpp"

namespace {

using namespace zarn;

constexpr std::size_t IMAGE = 100 * 1024;  // per emblem; the other data set has none

// One filled database, the lowest ids of one system and of a sheet and a rubrique inside it, and a
// router working on that same database. It is built once and then shared, so what one benchmark
// writes stays there for the next.
struct Donnees : bench::BaseTemporaire {
  std::int64_t manga = 0;
  std::int64_t systeme = 0;
  std::int64_t fiche = 0;
  std::int64_t rubrique = 0;
  http::Routeur routeur;

  explicit Donnees(std::size_t image) {
    bench::ParametresPouvoirs pouvoirs;
    pouvoirs.arbre = 700;
    pouvoirs.rubriques = 200;
    pouvoirs.image = image;
    // The explicit return type lets TRY hand a failed fill back as an error, which is thrown
    // below: a benchmark never starts on a half-filled base.
    auto r = avec_base(base, [&](Connexion& c) -> Resultat<void> {
      manga = TRY(bench::remplir_ecran_pouvoir(c, pouvoirs));
      systeme = c.execAndGet("SELECT min(id) FROM pouvoir_systeme").getInt64();
      // Taken inside the system chosen just above, so the sheet, the rubrique and the system
      // belong together.
      fiche =
          c.execAndGet("SELECT min(id) FROM pouvoir_fiche WHERE systeme_id = " + std::to_string(systeme)).getInt64();
      rubrique =
          c.execAndGet("SELECT min(id) FROM pouvoir_rubrique WHERE systeme_id = " + std::to_string(systeme)).getInt64();
      return {};
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    EtatServeur etat;
    etat.base = base;
    routeur = routeur_api(etat);
  }

  // `suite` brings its own leading slash: for manga 7, "/libre" gives /api/mangas/7/pouvoir/libre.
  std::string chemin(std::string_view suite) const {
    return "/api/mangas/" + std::to_string(manga) + "/pouvoir" + std::string(suite);
  }
};

// The first call builds both sets, whichever is asked for, so callers fetch theirs before the
// timed loop. The size only selects: 0 takes the set without pictures, any other value the IMAGE
// one.
Donnees& donnees(std::size_t image) {
  static Donnees avec(IMAGE);
  static Donnees sans(0);
  return image ? avec : sans;
}

// `corps` builds the body from the iteration number, which restarts at 0 at each call of the
// benchmark; building that string is part of the measured time.
void mesurer(benchmark::State& etat, const Donnees& d, const std::string& chemin, const auto& corps) {
  std::size_t octets = 0;
  std::int64_t n = 0;
  for (auto _ : etat) {
    auto r = bench::appeler_route(d.routeur, http::Methode::Post, chemin, {}, corps(n++));
    // SkipWithError doesn't leave the loop body: the lines below still run, and the loop stops at
    // its next check.
    if (r.statut != 200)
      etat.SkipWithError(("statut " + std::to_string(r.statut) + " " + r.corps.substr(0, 200)).c_str());
    octets = r.corps.size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["octets_corps"] = static_cast<double>(octets);
}

// Arg: the size of each tree emblem's picture.
void BM_libre_renommer_fiche(benchmark::State& etat) {
  const auto& d = donnees(static_cast<std::size_t>(etat.range(0)));
  // A new name at each turn, "Pouvoir 0" then "Pouvoir 1", so that a write doesn't repeat the
  // value already stored.
  mesurer(etat, d, d.chemin("/libre"), [&](std::int64_t n) {
    return R"({"op":"changer_fiche","id":)" + std::to_string(d.fiche) + R"(,"nom":"Pouvoir )" + std::to_string(n) +
           R"("})";
  });
}
BENCHMARK(BM_libre_renommer_fiche)->Arg(0)->Arg(IMAGE)->Unit(benchmark::kMillisecond);

void BM_libre_deplacer_rubrique(benchmark::State& etat) {
  const auto& d = donnees(static_cast<std::size_t>(etat.range(0)));
  // Positions run from 0 to 19 and start over (turn 20 asks for 0 again), so successive calls ask
  // for different places.
  mesurer(etat, d, d.chemin("/libre"), [&](std::int64_t n) {
    return R"({"op":"deplacer_rubrique","id":)" + std::to_string(d.rubrique) + R"(,"position":)" +
           std::to_string(n % 20) + "}";
  });
}
BENCHMARK(BM_libre_deplacer_rubrique)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_enregistrer_systeme(benchmark::State& etat) {
  const auto& d = donnees(static_cast<std::size_t>(etat.range(0)));
  // The path names the system to save; the id in the body stays 0.
  mesurer(etat, d, d.chemin("/systemes/" + std::to_string(d.systeme)), [&](std::int64_t n) {
    return R"({"id":0,"nom":"Système )" + std::to_string(n) +
           R"(","nature":"magie","acces":["objet","appris"],)"
           R"("paliers":[{"nom":"Un"},{"nom":"Deux","condition":"dix ans"}],"resume":"Le vent"})";
  });
}
BENCHMARK(BM_enregistrer_systeme)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

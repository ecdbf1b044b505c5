// The writing workshop's page on a long story: 1,000 ideas still to file, 300 characters and
// 5,000 scenes. What the route does once routed (one lock holding, the page loaded with a
// filing suggestion per idea, the reply written), and the classifier over the box alone.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "bench/routes_banc.hpp"
#include "bench/scenes_longues.hpp"
#include "noyau/base/base.hpp"
#include "serveur/atelier/etat.hpp"

namespace {

constexpr int IDEES = 1000;
constexpr int PERSONNAGES = 300;
constexpr int SCENES = 5000;

struct Atelier : zarn::bench::BaseTemporaire {
  std::int64_t manga = 0;

  Atelier() {
    auto r = zarn::avec_base(base, [&](zarn::Connexion& c) -> zarn::Resultat<void> {
      zarn::banc::ParametresHistoire p;
      // Multiplied before dividing, so nothing is lost to integer division: 300 * 5 / 4 = 375
      // sheets, four fifths of which are 300 characters.
      p.fiches = PERSONNAGES * 5 / 4;  // four in five are characters
      // The generator adds no ideas of its own; the box gets its IDEES from ajouter_boite_atelier
      // below, once the manga id is known.
      p.idees = 0;
      p.placements = 0;
      p.reponses = 0;
      const auto h = TRY(zarn::banc::remplir_histoire_longue(c, p));
      manga = h.manga_id;
      zarn::bench::ajouter_scenes_longues(c, manga, SCENES, SCENES * 20);
      TRY(zarn::banc::ajouter_boite_atelier(c, manga, IDEES));
      // Takes the fourth character generated, so PERSONNAGES must leave at least four.
      c.exec("INSERT INTO fiche_coeur (fiche_id, manga_id, role) VALUES (" + std::to_string(h.personnages[3]) + ", " +
             std::to_string(manga) + ", 'heros')");
      return {};
    });
    if (!r) throw std::runtime_error(zarn::debug_erreur(r.error()));
  }

  // Built after the inherited database and before the constructor body fills it; destroyed before
  // the inherited destructor removes the folder.
  zarn::bench::RoutesBanc routes{base};
};

Atelier& atelier() {
  // Filled on the first call and shared by the three benchmarks, which call this before their
  // timed loop. The library may run a benchmark function several times to settle its iteration
  // count, and the story is not rebuilt each time.
  static Atelier a;
  return a;
}

void BM_get_atelier(benchmark::State& etat) {
  auto& a = atelier();
  const std::string chemin = "/api/mangas/" + std::to_string(a.manga) + "/atelier";
  std::size_t octets = 0, idees = 0, suggestions = 0;
  for (auto _ : etat) {
    auto r = a.routes.get(chemin);
    if (r.statut != 200) etat.SkipWithError(r.corps.c_str());
    octets = r.corps.size();
  }
  // The page is built once more outside the timed loop, only to count its ideas and suggestions
  // for the counters, so the scan costs the measurement nothing.
  auto page = zarn::avec_base(a.base, [&](zarn::Connexion& c) { return zarn::page_atelier(c, a.manga); });
  const auto compter = [&](std::string_view motif) {
    std::size_t n = 0;
    // Restarting at k + 1 moves past the match just counted; restarting at k would find it
    // forever.
    for (auto k = page->find(motif); k != std::string::npos; k = page->find(motif, k + 1)) ++n;
    return n;
  };
  idees = compter("\"cree_le\":");
  suggestions = compter("\"proposition\":{");
  etat.counters["octets_reponse"] = static_cast<double>(octets);
  etat.counters["idees"] = static_cast<double>(idees);
  etat.counters["suggestions"] = static_cast<double>(suggestions);
}
BENCHMARK(BM_get_atelier)->Unit(benchmark::kMillisecond)->UseRealTime();

// The classifier alone: names and titles folded once, then every idea of the box.
void BM_classer_boite(benchmark::State& etat) {
  auto& a = atelier();
  auto donnees =
      zarn::avec_base(a.base, [&](zarn::Connexion& c) -> zarn::Resultat<std::vector<std::vector<zarn::IdNom>>> {
        // Index 0 holds the characters and index 1 the scenes, the order in which the classifier
        // takes them below.
        return std::vector<std::vector<zarn::IdNom>>{TRY(zarn::lister_personnages_atelier(c, a.manga)),
                                                     TRY(zarn::lister_scenes_atelier(c, a.manga))};
      });
  auto boite = zarn::avec_base(a.base, [&](zarn::Connexion& c) {
    std::vector<std::string> textes;
    SQLite::Statement st(c, "SELECT texte FROM idee WHERE manga_id = ?1 AND statut = 'carnet'");
    st.bind(1, a.manga);
    while (st.executeStep()) textes.push_back(st.getColumn(0).getString());
    return textes;
  });
  for (auto _ : etat) {
    // Rebuilt in each iteration so that its preparation is timed along with the proposals; the
    // names and texts were read from the database beforehand.
    const zarn::ClasseurRangement classeur((*donnees)[0], (*donnees)[1]);
    for (const auto& texte : *boite) benchmark::DoNotOptimize(classeur.proposer(texte));
  }
}
BENCHMARK(BM_classer_boite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times the workshop's tovik route on the same filled story, with the request path built before
// timing starts.
void BM_get_atelier_tovik(benchmark::State& etat) {
  auto& a = atelier();
  const std::string chemin = "/api/mangas/" + std::to_string(a.manga) + "/atelier/tovik";
  for (auto _ : etat) {
    auto r = a.routes.get(chemin);
    if (r.statut != 200) etat.SkipWithError(r.corps.c_str());
    benchmark::DoNotOptimize(r.corps.data());
  }
}
BENCHMARK(BM_get_atelier_tovik)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

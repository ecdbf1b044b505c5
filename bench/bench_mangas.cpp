// The project list with 1,000 projects, a third of them with a finished profile: what the route
// does (one lock holding, one statement, the reply written through the records' JSON mapping).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "noyau/base/base.hpp"
#include "serveur/http/reponse.hpp"
#include "serveur/projets/mangas.hpp"

namespace {

struct Donnees : zarn::bench::BaseTemporaire {
  explicit Donnees(int nombre) {
    auto r = zarn::avec_base(base, [&](zarn::Connexion& c) {
      // One write transaction around all the inserts, so the fixture pays for one commit instead
      // of one per row.
      zarn::TransactionEcriture t(c);
      SQLite::Statement manga(c, "INSERT INTO manga (titre) VALUES (?1)");
      SQLite::Statement profil(c,
                               "INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros) "
                               "VALUES (?1, 'seinen', 'sombre,mysterieux', 'futur', 'verite', 'genie')");
      for (int i = 0; i < nombre; ++i) {
        manga.bind(1, "Projet « " + std::to_string(i) + " » — une histoire");
        manga.exec();
        // A statement that has run must be reset before it can be bound and run again.
        manga.reset();
        // With 1,000 projects, i = 0, 3, … 999 gives 334 profiles.
        if (i % 3 == 0) {
          // The row id is the project's only until the next insert on this connection, so it is
          // read before the profile is inserted.
          profil.bind(1, c.getLastInsertRowid());
          profil.exec();
          profil.reset();
        }
      }
      t.valider();
    });
    if (!r) throw std::runtime_error(zarn::debug_erreur(r.error()));
  }
};

void BM_lister_mangas(benchmark::State& etat) {
  // Built at each call of the benchmark function, before the timed loop, with the project count
  // taken from Arg.
  Donnees d(static_cast<int>(etat.range(0)));
  std::size_t octets = 0;
  for (auto _ : etat) {
    // The timed part covers the access to the database, the query and the writing of the reply.
    auto r = zarn::repondre(zarn::avec_base(d.base, zarn::lister_mangas));
    if (r.statut != 200) etat.SkipWithError("statut inattendu");
    octets = r.corps.size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["octets_reponse"] = static_cast<double>(octets);
}

}  // namespace

BENCHMARK(BM_lister_mangas)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

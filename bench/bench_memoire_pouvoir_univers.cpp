// The agent's memory on a large project as the power screen and the universe screen ask for it:
// 10 power systems (12 branches, 200 techniques and 50 rules each, a free tree of 500 rubriques
// and power sheets), 500 lore sheets with answers and secrets, 5,000 links between them, and a
// world map at the store's limits. Goal: memoire_agent under 50 ms on either screen.
#include <benchmark/benchmark.h>

#include <random>
#include <stdexcept>
#include <string>

#include "bench/base_temporaire.hpp"
#include "bench/carte_maximale.hpp"
#include "bench/memoire_banc.hpp"
#include "bench/pouvoirs_longs.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/memoire/memoire_agent.hpp"

namespace {

using namespace zarn;

constexpr int FICHES_LORE = 500;
constexpr int LIENS_LORE = 5000;

struct Donnees : bench::BaseTemporaire {
  std::int64_t manga = 0;

  // The power systems come first because they create the project whose id the sheets, the links
  // and the map then need.
  Donnees() {
    auto r = avec_base(base, [&](Connexion& c) -> Resultat<void> {
      bench::ParametresPouvoirs p;
      p.systemes = 10;
      manga = TRY(bench::remplir_ecran_pouvoir(c, p));
      TransactionEcriture tr(c);
      constexpr const char* GENRES[] = {"lieu", "faction", "personnage", "objet", "region", "religion", "peuple"};
      SQLite::Statement fiche(
          c, "INSERT INTO lore_fiche (manga_id, genre, nom, resume, reponses, secret) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
      std::int64_t premiere = 0;
      for (int i = 0; i < FICHES_LORE; ++i) {
        fiche.bind(1, manga);
        fiche.bind(2, GENRES[i % 7]);
        // Each text column draws from its own range of numbers: with i under 500, names use 10,000
        // to 10,499 and summaries 20,000 to 20,499, so no two columns share one.
        fiche.bind(3, bench::phrase_pouvoir(10'000 + i, 2));
        fiche.bind(4, bench::phrase_pouvoir(20'000 + i, 12));
        // The JSON is joined by hand without escaping, so the phrase must hold no quotation mark
        // or backslash.
        fiche.bind(5, R"({"histoire":")" + bench::phrase_pouvoir(30'000 + i, 20) + R"("})");
        // One sheet in five has a secret, 100 in all; the others get an empty string.
        fiche.bind(6, i % 5 == 0 ? bench::phrase_pouvoir(40'000 + i, 10) : std::string());
        fiche.exec();
        fiche.reset();
        // Only the first id is kept: the links below reach the other sheets by offset, which
        // relies on the ids being consecutive.
        if (i == 0) premiere = c.getLastInsertRowid();
      }
      constexpr const char* NATURES[] = {"allie", "ennemi", "guerre", "controle", "dans", "origine", "commerce"};
      // A draw that breaks a uniqueness constraint is dropped without an error, so the table can
      // end up with fewer than LIENS_LORE rows.
      SQLite::Statement lien(c, "INSERT OR IGNORE INTO lore_lien (de, vers, nature) VALUES (?1, ?2, ?3)");
      // A fixed seed, and a generator whose sequence the C++ standard defines, give the same links
      // at each run.
      std::mt19937 alea(11);
      for (int i = 0; i < LIENS_LORE; ++i) {
        const auto de = premiere + static_cast<std::int64_t>(alea() % FICHES_LORE);
        auto vers = premiere + static_cast<std::int64_t>(alea() % FICHES_LORE);
        // A link from a sheet to itself is moved to the next sheet, wrapping at the end: offset
        // 499 becomes 500 % 500 = 0.
        if (vers == de) vers = premiere + (vers - premiere + 1) % FICHES_LORE;
        lien.bind(1, de);
        lien.bind(2, vers);
        lien.bind(3, NATURES[i % 7]);
        lien.exec();
        lien.reset();
      }
      TRY(carte_monde::ecrire_carte_monde(c, manga, bench::carte_maximale()));
      // Reached only if the map was written: on an error, TRY leaves the lambda before the commit,
      // and the constructor throws.
      tr.valider();
      return {};
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
  }
};

Donnees& donnees() {
  // Built at the first use and shared by both benchmarks, before the measuring function is called,
  // so the filling is not timed.
  static Donnees d;
  return d;
}

void memoire(benchmark::State& etat, std::string_view lieu, std::string_view demande) {
  auto& d = donnees();
  bench::mesurer_memoire_agent(etat, d.base, d.manga, lieu, demande);
}

void BM_memoire_agent_ecran_pouvoir(benchmark::State& etat) {
  memoire(etat, "Mode Système de pouvoir", "Quelle limite donner à la technique kariri du premier système ?");
}

void BM_memoire_agent_ecran_univers(benchmark::State& etat) {
  memoire(etat, "Univers › Carte du monde", "Quelles factions sont en guerre près de la capitale ?");
}

}  // namespace

BENCHMARK(BM_memoire_agent_ecran_pouvoir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memoire_agent_ecran_univers)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

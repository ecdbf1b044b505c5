// The world map at its limits (about 2 MiB of JSON): the strict reading, the one-pass writing,
// the checked save, and the start-up takeover with nothing waiting (its one query).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "serveur/carte/reprise.hpp"
#include "serveur/carte/stockage.hpp"

namespace {

using namespace zarn;
using namespace zarn::carte;

const CarteMonde& carte_maximale() {
  static const CarteMonde c = [] {
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> x(0, 4000), y(0, 3000);
    auto point = [&] { return Point{x(alea), y(alea)}; };
    auto points = [&](std::size_t n) {
      ListePoints l;
      for (std::size_t i = 0; i < n; ++i) l.push_back(point());
      return l;
    };
    CarteMonde m;
    m.largeur = 4000;
    m.hauteur = 3000;
    for (int i = 0; i < 300; ++i)
      m.zones.push_back({"Région " + std::to_string(i), i, std::uint8_t(i % 8), Biome::Foret, points(30), {-100, 300}});
    for (int i = 0; i < 600; ++i) m.chemins.push_back({GenreChemin::Riviere, "Chemin", std::nullopt, points(18), {}});
    for (int i = 0; i < 800; ++i) {
      const auto p = point();
      m.reperes.push_back({"Repère « " + std::to_string(i) + " »", i, p.x, p.y, SymboleRepere::Ville, {}});
    }
    for (int i = 0; i < 300; ++i) {
      const auto p = point();
      m.etiquettes.push_back({"Mer intérieure", p.x, p.y, 2, 12.5, 0.3, {}});
      m.notes.push_back({"Une note un peu longue sur ce lieu.", p.x, p.y});
    }
    for (int i = 0; i < 400; ++i) m.terrains.push_back({Biome::Montagne, 14, points(15)});
    for (int i = 0; i < 3000; ++i) {
      const auto p = point();
      m.tampons.push_back({GenreTampon::Sapin, p.x, p.y, 1.5});
    }
    for (int i = 0; i < 200; ++i) m.traits.push_back(points(40));
    return m;
  }();
  return c;
}

void BM_lire_carte_maximale(benchmark::State& etat) {
  const auto texte = ecrire_carte_monde_json(carte_maximale());
  etat.counters["octets"] = static_cast<double>(texte.size());
  for (auto _ : etat) benchmark::DoNotOptimize(lire_carte_monde_json(texte));
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * texte.size()));
}

void BM_ecrire_carte_maximale(benchmark::State& etat) {
  const auto& c = carte_maximale();
  std::size_t n = 0;
  for (auto _ : etat) {
    auto t = ecrire_carte_monde_json(c);
    n = t.size();
    benchmark::DoNotOptimize(t);
  }
  etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations() * n));
}

struct BaseTemporaire {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / ("zarn-bench-carte-" + std::to_string(getpid()));
  BasePartagee base;
  BaseTemporaire() {
    std::filesystem::create_directories(dossier);
    base = *ouvrir_base(dossier);
    avec_base(base, [](Connexion& c) { c.exec("INSERT INTO manga (titre) VALUES ('Atlas')"); });
  }
  ~BaseTemporaire() { std::filesystem::remove_all(dossier); }
};

void BM_enregistrer_carte_maximale(benchmark::State& etat) {
  BaseTemporaire t;
  for (auto _ : etat)
    benchmark::DoNotOptimize(avec_base(t.base, [](Connexion& c) { return enregistrer_carte_monde(c, 1, carte_maximale()); }));
}

void BM_reprise_sans_ancienne_carte(benchmark::State& etat) {
  BaseTemporaire t;
  for (auto _ : etat) benchmark::DoNotOptimize(avec_base(t.base, reprendre));
}

BENCHMARK(BM_lire_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ecrire_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_enregistrer_carte_maximale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reprise_sans_ancienne_carte)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

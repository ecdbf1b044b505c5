// Extraction of the JSON object from a model reply: a normal reply, and replies built so
// that a search trying every "}" from the last one backwards parses almost the whole text
// each time (braces inside strings). The naive search is kept here for comparison.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "serveur/ia/fournisseurs.hpp"

namespace {

std::string reponse_hostile(std::size_t taille) {
  std::string t = "Voici {";
  while (t.size() < taille) t += "\"k\":\"}\",";
  return t + " fin";
}

// Every field parses, the object never closes until the final stray "x}".
std::string reponse_longue(std::size_t taille) {
  std::string t = "Voici {";
  while (t.size() < taille) t += "\"k\":1,";
  return t + "x} fin";
}

std::string extraire_naif(std::string_view propre) {
  if (nlohmann::json::accept(propre)) return std::string(propre);
  auto debut = propre.find('{');
  if (debut == std::string_view::npos) return std::string(propre);
  for (auto fin = propre.size(); fin-- > debut;) {
    if (propre[fin] != '}') continue;
    auto span = propre.substr(debut, fin - debut + 1);
    if (nlohmann::json::accept(span)) return std::string(span);
  }
  return std::string(propre);
}

void normale(benchmark::State& s) {
  const std::string t =
      "Bien sûr ! {\"titre\":\"Le col\",\"pourquoi\":\"" + std::string(2000, 'a') + "\"} Bonne écriture.";
  for (auto _ : s) benchmark::DoNotOptimize(zarn::extraire_json_reponse(t));
}
BENCHMARK(normale);

void hostile(benchmark::State& s) {
  const std::string t = reponse_hostile(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(zarn::extraire_json_reponse(t));
}
BENCHMARK(hostile)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void longue(benchmark::State& s) {
  const std::string t = reponse_longue(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(zarn::extraire_json_reponse(t));
}
BENCHMARK(longue)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void hostile_naif(benchmark::State& s) {
  const std::string t = reponse_hostile(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(extraire_naif(t));
}
BENCHMARK(hostile_naif)->Arg(10 << 10)->Arg(100 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

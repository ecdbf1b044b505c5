// The two foldings on a 4,000-character message: plier_mots_cles runs on every agent request
// before the skill choice, plier_texte on every candidate of every name lookup.
#include <benchmark/benchmark.h>

#include <string>

#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace {

// French prose with accents, apostrophes, hyphens and capitals, cut to n characters.
std::string message_francais(std::size_t n) {
  const std::string phrase =
      "Au chapitre Huit, Œdipe et Kaël se réconcilient après la dispute au port ; l'Épée du Roi-Soleil "
      "brille encore, mais Ça ne suffit pas : « pourquoi ? » demande-t-elle, déçue. ";
  std::string s;
  while (zarn::utf8::nombre_caracteres(s) < n) s += phrase;
  const auto cars = zarn::utf8::decoder(s);
  std::string sortie;
  for (std::size_t i = 0; i < n; ++i) zarn::utf8::ajouter(sortie, cars[i]);
  return sortie;
}

// Plain ASCII, the common case of a message typed without accents.
std::string message_ascii(std::size_t n) {
  const std::string phrase = "on avait dit que la scene du port prepare le retournement de l'arc suivant. ";
  std::string s;
  while (s.size() < n) s += phrase;
  s.resize(n);
  return s;
}

void BM_plier_mots_cles_francais(benchmark::State& etat) {
  const auto texte = message_francais(4000);
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::plier_mots_cles(texte));
  etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * texte.size()));
}
BENCHMARK(BM_plier_mots_cles_francais)->Unit(benchmark::kMicrosecond);

void BM_plier_mots_cles_ascii(benchmark::State& etat) {
  const auto texte = message_ascii(4000);
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::plier_mots_cles(texte));
  etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * texte.size()));
}
BENCHMARK(BM_plier_mots_cles_ascii)->Unit(benchmark::kMicrosecond);

void BM_plier_texte_francais(benchmark::State& etat) {
  const auto texte = message_francais(4000);
  for (auto _ : etat) benchmark::DoNotOptimize(zarn::plier_texte(texte));
  etat.SetBytesProcessed(static_cast<std::int64_t>(etat.iterations() * texte.size()));
}
BENCHMARK(BM_plier_texte_francais)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

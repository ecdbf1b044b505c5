#pragma once
// One measure of the agent's memory on a prepared project, as a screen asks for it; the size of
// the text it gives is reported beside the time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "noyau/base/base.hpp"
#include "serveur/memoire/memoire_agent.hpp"

namespace zarn::bench {

inline void mesurer_memoire_agent(benchmark::State& etat, const BasePartagee& base, std::int64_t manga_id,
                                  std::string_view lieu, std::string_view demande) {
  std::size_t caracteres = 0;
  for (auto _ : etat) {
    auto r = avec_base(base, [&](Connexion& c) { return memoire_agent(c, manga_id, lieu, demande, std::nullopt); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    caracteres = r->size();
    benchmark::DoNotOptimize(r);
  }
  etat.counters["octets"] = static_cast<double>(caracteres);
}

}  // namespace zarn::bench

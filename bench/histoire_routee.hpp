#pragma once
// The long story in a temporary database behind the process's real router: the benchmarks of
// the story screens call a route's handler as the server does, without the socket.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "bench/appel_route.hpp"
#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"
#include "serveur/fonctionnalites.hpp"

namespace zarn::bench {

struct HistoireRoutee : BaseTemporaire {
  banc::HistoireLongue h;
  http::Routeur routeur;

  explicit HistoireRoutee(const banc::ParametresHistoire& p = {}) {
    auto r = avec_base(base, [&](Connexion& c) { return banc::remplir_histoire_longue(c, p); });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    h = std::move(*r);
    EtatServeur etat;
    etat.base = base;
    routeur = routeur_api(etat);
  }

  ReponseHttp appeler(http::Methode methode, const std::string& chemin, const std::string& corps = {}) const {
    return appeler_route(routeur, methode, chemin, {}, corps);
  }
  // "/api/mangas/{the long story}" followed by the rest of the path.
  std::string chemin(const std::string& suite) const { return "/api/mangas/" + std::to_string(h.manga_id) + suite; }
};

// A reply that is not 200 stops the benchmark with its status and body; the size is kept for the
// report.
inline void verifier_reponse(benchmark::State& etat, const ReponseHttp& r, std::size_t& octets) {
  if (r.statut != 200) etat.SkipWithError(("statut " + std::to_string(r.statut) + " : " + r.corps).c_str());
  octets = r.corps.size();
}

// GET of the path at each iteration; the last reply's size goes in the report.
inline void mesurer_get(benchmark::State& etat, const HistoireRoutee& h, const std::string& chemin) {
  std::size_t octets = 0;
  for (auto _ : etat) verifier_reponse(etat, h.appeler(http::Methode::Get, chemin), octets);
  etat.counters["octets_reponse"] = static_cast<double>(octets);
}

}  // namespace zarn::bench

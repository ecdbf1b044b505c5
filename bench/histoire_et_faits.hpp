#pragma once
// The long story with 2,000 Bible facts in a temporary database: what the agent's memory and
// the manager's context are measured on. `suite` adds what a benchmark needs on top.
#include <functional>
#include <stdexcept>

#include "bench/base_temporaire.hpp"
#include "bench/histoire_longue.hpp"

namespace zarn::bench {

struct HistoireEtFaits : BaseTemporaire {
  banc::HistoireLongue h;

  explicit HistoireEtFaits(const std::function<Resultat<void>(Connexion&, std::int64_t)>& suite = {}) {
    auto r = avec_base(base, [&](Connexion& c) -> Resultat<void> {
      h = TRY(banc::remplir_histoire_longue(c));
      TRY(banc::ajouter_faits(c, h.manga_id, 2000));
      if (suite) TRY(suite(c, h.manga_id));
      return {};
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
  }
};

}  // namespace zarn::bench

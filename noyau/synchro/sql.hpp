#pragma once
// The engine's operations run on connections their callers hand them, inside avec_base or on a
// cycle's own connection: SQLiteCpp's exceptions stop at their boundary as Erreur::Base.
#include <type_traits>
#include <utility>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

template <class F>
auto sans_exception(F&& travail) -> std::invoke_result_t<F&> {
  try {
    return travail();
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

}  // namespace zarn::synchro

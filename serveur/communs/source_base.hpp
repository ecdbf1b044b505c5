#pragma once
// How the account sync code reaches the studio's database: with the file's path, each step opens a
// short-lived connection of its own (foreign keys on, a 15 s busy time-out), so the shared
// connection stays free while Drive or the cloud answers; without it, the step runs under the
// shared connection's lock.
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

inline constexpr int DELAI_OCCUPE_SOURCE_MS = 15'000;

struct SourceBase {
  std::optional<std::filesystem::path> chemin_base;
  BasePartagee base;
};

// A connection of its own to the (already migrated) database file, for one step.
Resultat<std::unique_ptr<Connexion>> ouvrir_connexion_source(const std::filesystem::path& chemin);

// Runs travail(Connexion&) (returning Resultat<T> or a plain T) on the source: a connection of its
// own, closed at the end of the step, or the shared one under its lock. Every exception stops here
// as an Erreur; a transaction left open is rolled back when its connection closes.
template <class F>
auto avec_source(const SourceBase& source, F&& travail) {
  using R = std::invoke_result_t<F&, Connexion&>;
  using Valeur = typename detail::Rang<R>::Valeur;
  if (!source.chemin_base) return avec_base(source.base, travail);
  auto connexion = ouvrir_connexion_source(*source.chemin_base);
  if (!connexion) return Resultat<Valeur>(Echec(std::move(connexion.error())));
  try {
    return detail::Rang<R>::emballer(travail(**connexion));
  } catch (const SQLite::Exception& e) {
    return Resultat<Valeur>(Echec(erreur_sql(e)));
  } catch (const std::exception& e) {
    return Resultat<Valeur>(Echec(Erreur::interne(e.what())));
  }
}

}  // namespace zarn

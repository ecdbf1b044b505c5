#pragma once
// The ordered list of schema migrations and the runner that applies the pending ones.
#include <functional>
#include <span>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

inline constexpr int VERSION_SCHEMA = 28;

struct Migration {
  const char* sql;
  // Runs inside the migration transaction after the SQL.
  std::function<Resultat<void>(Connexion&)> crochet;
};

// The 28 migrations, version 1 first. Built once.
const std::vector<Migration>& liste_migrations();

// Brings the database to version liste.size(): all pending migrations in one write
// transaction, user_version written once. A newer database is refused untouched.
Resultat<void> executer_migrations(Connexion& c, std::span<const Migration> liste);

// executer_migrations with liste_migrations().
Resultat<void> migrer(Connexion& c);

// Reads PRAGMA user_version.
Resultat<int> version_schema(Connexion& c);

}  // namespace zarn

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

// Indexes of the live database alone, kept out of the numbered migrations: no stored record
// relies on them, so the schema version, the project files and what an older build opens stay as
// they are (an older build opens the file and ignores them; an export's fresh database has none).
// Each is made by the first start that lacks it.
inline constexpr const char* INDEX_DE_LA_BASE[] = {
    // The project's filed ideas (fiche_id set) counted and paged from the index alone.
    "CREATE INDEX IF NOT EXISTS idee_rangees_par_manga ON idee (manga_id, statut, id, fiche_id)",
    // The help thread's exchanges (one kind among the project's discussions) counted and paged
    // without reading the others' rows.
    "CREATE INDEX IF NOT EXISTS discussion_par_manga_genre ON discussion (manga_id, genre, id)",
};
Resultat<void> creer_index_de_la_base(Connexion& c);

// Reads PRAGMA user_version.
Resultat<int> version_schema(Connexion& c);

}  // namespace zarn

#pragma once
// What the engine learns of a synchronised table from SQLite itself: its columns, unique keys,
// integer primary key and foreign keys. Table and column names in the engine's SQL come only
// from the fixed list of synchronised tables and from these descriptions.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

struct ReferenceSynchro {
  std::string table;     // the referenced table
  bool cascade = false;  // ON DELETE CASCADE
  bool operator==(const ReferenceSynchro&) const = default;
};

// A unique index: its columns, and the WHERE clause of a partial index (SQL text from the
// table's own schema), which limits the rows it holds.
struct CleUnique {
  std::vector<std::string> colonnes;
  std::optional<std::string> condition;
  bool operator==(const CleUnique&) const = default;
};

// A column that travels, as a change writes it: its place in the row (table_info order, that of
// SELECT *), its JSON key with the colon after it, and the table it refers to.
struct ColonneSortante {
  std::size_t rang = 0;
  std::string cle;                   // "\"nom\":"
  std::optional<std::string> cible;  // a reference's table
  bool source_de_fait = false;       // fait.source_id: its target is the row's source_genre
};

struct DescriptionTable {
  std::string table;
  std::vector<std::string> colonnes;                                // in table_info order
  std::vector<CleUnique> cles_uniques;                              // unique indexes in index_list order, then
                                                                    // the rowid alias alone when it is a reference
  std::optional<std::string> alias_rowid;                           // the INTEGER PRIMARY KEY column, if any
  std::map<std::string, ReferenceSynchro, std::less<>> references;  // by column
  bool images = false;                           // a column is declared BLOB: a row may carry a large picture
  std::vector<ColonneSortante> sortantes;        // the columns that travel, by name in byte order
  std::optional<std::size_t> rang_genre_source;  // fait: the place of source_genre in the row
};

// Built fresh by each collection or reception: a table is described at most once per run.
using CacheDescriptions = std::map<std::string, DescriptionTable, std::less<>>;

// The table's description, from the cache or read and kept there (the pointer stays valid as
// long as the cache). A table outside the synchronised list: Erreur::Synchro
// "table non synchronisée : <table>".
Resultat<const DescriptionTable*> decrire_table(CacheDescriptions& cache, Connexion& c, std::string_view table);

// Every column travels but the table's own rowid alias, which travels only when it is also a
// reference (a child keyed by its parent, as manga_profil by manga_id).
bool colonne_synchronisee(const DescriptionTable& d, std::string_view colonne);

}  // namespace zarn::synchro

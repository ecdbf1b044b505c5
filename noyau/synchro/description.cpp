#include "noyau/synchro/description.hpp"

#include <algorithm>
#include <cctype>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

namespace {

// Folds A to Z only, whatever the locale: "Blob" equals "BLOB", while the bytes of accented
// letters must match exactly.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bas = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
    if (bas(a[i]) != bas(b[i])) return false;
  }
  return true;
}

// The WHERE clause of a partial index, from its CREATE statement: the last top-level WHERE
// outside quotes and parentheses. An index whose text cannot be read so gets the condition
// "0": it is never used to find a clash (a missed clash only drops the incoming row).
std::string condition_index(Connexion& c, const std::string& index) {
  SQLite::Statement st(c, "SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?1");
  st.bind(1, index);
  if (!st.executeStep()) return "0";
  const auto lu = lire_ligne_seule<std::optional<std::string>>(st);
  if (!lu || !*lu) return "0";
  const std::string& sql = **lu;
  int profondeur = 0;
  char guillemet = 0;
  std::size_t where = std::string::npos;
  auto mot = [&](std::size_t i) {
    auto lettre = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    // The neighbouring characters are looked at too, so neither "nowhere" nor "where_id" counts as
    // the keyword, and the length test keeps the read of five letters inside the text.
    return i + 5 <= sql.size() && egal_sans_casse_ascii(std::string_view(sql).substr(i, 5), "WHERE") &&
           (i == 0 || !lettre(sql[i - 1])) && (i + 5 == sql.size() || !lettre(sql[i + 5]));
  };
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char ch = sql[i];
    if (guillemet) {
      // A doubled quote closes the literal here and the next character opens it again, so 'it''s
      // where' stays quoted throughout.
      if (ch == guillemet) guillemet = 0;
    } else if (ch == '\'' || ch == '"' || ch == '`') {
      guillemet = ch;
    } else if (ch == '[') {
      guillemet = ']';
    } else if (ch == '(') {
      ++profondeur;
    } else if (ch == ')') {
      --profondeur;
    } else if (profondeur == 0 && mot(i)) {
      where = i;
    }
  }
  if (where == std::string::npos) return "0";
  // Skips the five letters of WHERE: "... ON t (a) WHERE b = 1" gives " b = 1".
  return sql.substr(where + 5);
}

DescriptionTable lire_description(Connexion& c, std::string_view table) {
  DescriptionTable d;
  d.table = std::string(table);
  const std::string nom = identifiant_sql(table);
  std::vector<std::pair<std::string, std::string>> cles_primaires;  // name, declared type
  {
    SQLite::Statement st(c, "PRAGMA table_info(" + nom + ")");
    while (st.executeStep()) {
      d.colonnes.push_back(st.getColumn("name").getString());
      if (egal_sans_casse_ascii(st.getColumn("type").getString(), "BLOB")) d.images = true;
      if (st.getColumn("pk").getInt() > 0)
        cles_primaires.emplace_back(d.colonnes.back(), st.getColumn("type").getString());
    }
  }
  // SQLite makes a column an alias of the rowid only when it is the whole primary key and its type
  // is exactly INTEGER, so INT or a key of two columns leaves alias_rowid empty.
  if (cles_primaires.size() == 1 && egal_sans_casse_ascii(cles_primaires.front().second, "INTEGER"))
    d.alias_rowid = cles_primaires.front().first;
  {
    SQLite::Statement st(c, "PRAGMA foreign_key_list(" + nom + ")");
    while (st.executeStep())
      d.references[st.getColumn("from").getString()] = ReferenceSynchro{
          st.getColumn("table").getString(), egal_sans_casse_ascii(st.getColumn("on_delete").getString(), "CASCADE")};
  }
  std::vector<std::pair<std::string, bool>> index_uniques;  // name, partial
  {
    SQLite::Statement st(c, "PRAGMA index_list(" + nom + ")");
    while (st.executeStep())
      if (st.getColumn("unique").getInt() == 1)
        index_uniques.emplace_back(st.getColumn("name").getString(), st.getColumn("partial").getInt() == 1);
  }
  for (const auto& [index, partiel] : index_uniques) {
    CleUnique cle;
    {
      SQLite::Statement st(c, "PRAGMA index_info(" + identifiant_sql(index) + ")");
      while (st.executeStep()) cle.colonnes.push_back(st.getColumn("name").getString());
    }
    if (partiel) cle.condition = condition_index(c, index);
    d.cles_uniques.push_back(std::move(cle));
  }
  // An INTEGER PRIMARY KEY has no index of its own and index_list does not show it, so it is added
  // by hand when it travels as a reference.
  if (d.alias_rowid && d.references.contains(*d.alias_rowid)) d.cles_uniques.push_back({{*d.alias_rowid}, {}});
  for (std::size_t i = 0; i < d.colonnes.size(); ++i) {
    const std::string& colonne = d.colonnes[i];
    if (table == "fait" && colonne == "source_genre") d.rang_genre_source = i;
    // This test reads alias_rowid and references, so both must be filled before the loop. A
    // skipped column still counts in i, which keeps each rank equal to its place in SELECT *.
    if (!colonne_synchronisee(d, colonne)) continue;
    ColonneSortante s{i, {}, {}, false};
    json::ajouter_texte(s.cle, colonne);
    s.cle += ':';
    if (auto it = d.references.find(colonne); it != d.references.end())
      s.cible = it->second.table;
    else
      s.source_de_fait = table == "fait" && colonne == "source_id";
    d.sortantes.push_back(std::move(s));
  }
  // Only sortantes is reordered: each rang still points into colonnes, which stays in table_info
  // order.
  std::ranges::sort(d.sortantes, {},
                    [&](const ColonneSortante& s) -> const std::string& { return d.colonnes[s.rang]; });
  return d;
}

}  // namespace

Resultat<const DescriptionTable*> decrire_table(CacheDescriptions& cache, Connexion& c, std::string_view table) {
  if (auto it = cache.find(table); it != cache.end()) return &it->second;
  if (!est_table_synchro(table))
    return Echec(Erreur::synchro("table non synchronisée : " + std::string(table), CauseSynchro::Interne));
  return sans_exception([&]() -> Resultat<const DescriptionTable*> {
    // The entry goes into the cache only once fully read, so an exception on the way leaves no
    // half-filled description behind.
    auto d = lire_description(c, table);
    return &cache.emplace(std::string(table), std::move(d)).first->second;
  });
}

bool colonne_synchronisee(const DescriptionTable& d, std::string_view colonne) {
  if (!d.alias_rowid || *d.alias_rowid != colonne) return true;
  return d.references.contains(*d.alias_rowid);
}

}  // namespace zarn::synchro

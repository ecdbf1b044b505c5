#include "noyau/synchro/description.hpp"

#include "noyau/base/sql_texte.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"

namespace zarn::synchro {

namespace {

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto bas = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
    if (bas(a[i]) != bas(b[i])) return false;
  }
  return true;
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
      if (st.getColumn("pk").getInt() > 0)
        cles_primaires.emplace_back(d.colonnes.back(), st.getColumn("type").getString());
    }
  }
  if (cles_primaires.size() == 1 && egal_sans_casse_ascii(cles_primaires.front().second, "INTEGER"))
    d.alias_rowid = cles_primaires.front().first;
  {
    SQLite::Statement st(c, "PRAGMA foreign_key_list(" + nom + ")");
    while (st.executeStep())
      d.references[st.getColumn("from").getString()] = ReferenceSynchro{
          st.getColumn("table").getString(), egal_sans_casse_ascii(st.getColumn("on_delete").getString(), "CASCADE")};
  }
  std::vector<std::string> index_uniques;
  {
    SQLite::Statement st(c, "PRAGMA index_list(" + nom + ")");
    while (st.executeStep())
      if (st.getColumn("unique").getInt() == 1) index_uniques.push_back(st.getColumn("name").getString());
  }
  for (const auto& index : index_uniques) {
    SQLite::Statement st(c, "PRAGMA index_info(" + identifiant_sql(index) + ")");
    std::vector<std::string> cle;
    while (st.executeStep()) cle.push_back(st.getColumn("name").getString());
    d.cles_uniques.push_back(std::move(cle));
  }
  if (d.alias_rowid && d.references.contains(*d.alias_rowid)) d.cles_uniques.push_back({*d.alias_rowid});
  return d;
}

}  // namespace

Resultat<const DescriptionTable*> decrire_table(CacheDescriptions& cache, Connexion& c, std::string_view table) {
  if (auto it = cache.find(table); it != cache.end()) return &it->second;
  if (!est_table_synchro(table)) return Echec(Erreur::synchro("table non synchronisée : " + std::string(table)));
  return sans_exception([&]() -> Resultat<const DescriptionTable*> {
    auto d = lire_description(c, table);
    return &cache.emplace(std::string(table), std::move(d)).first->second;
  });
}

bool colonne_synchronisee(const DescriptionTable& d, std::string_view colonne) {
  if (!d.alias_rowid || *d.alias_rowid != colonne) return true;
  return d.references.contains(*d.alias_rowid);
}

}  // namespace zarn::synchro

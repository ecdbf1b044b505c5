#include "noyau/base/controles_en_liste.hpp"

#include <optional>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/journal.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_noyau::base";
constexpr std::size_t RIEN = std::string_view::npos;

bool lettre_de_mot(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }
bool chiffre(char c) { return c >= '0' && c <= '9'; }
bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t apres_blancs(std::string_view s, std::size_t i) {
  while (i < s.size() && blanc(s[i])) ++i;
  return i;
}

// End of the quoted text, identifier or bracketed name that opens at i (copied as it stands).
std::size_t fin_cite(std::string_view s, std::size_t i) {
  const char fermante = s[i] == '[' ? ']' : s[i];
  for (std::size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != fermante) continue;
    if (fermante != ']' && j + 1 < s.size() && s[j + 1] == fermante) {
      ++j;
      continue;
    }
    return j + 1;
  }
  return s.size();
}

// End of one constant of the list at i: a quoted text or an integer; RIEN for anything else.
std::size_t fin_constante(std::string_view s, std::size_t i) {
  if (i >= s.size()) return RIEN;
  if (s[i] == '\'') {
    const std::size_t fin = fin_cite(s, i);
    return s[fin - 1] == '\'' && fin - 1 > i ? fin : RIEN;
  }
  std::size_t j = i;
  if (s[j] == '-') ++j;
  const std::size_t chiffres = j;
  while (j < s.size() && chiffre(s[j])) ++j;
  if (j == chiffres || (j < s.size() && (lettre_de_mot(s[j]) || s[j] == '.'))) return RIEN;
  return j;
}

// Whether the column name starting at `debut` is a whole left operand: right after `(` or after
// OR, both of which bind less than IN. After AND it could close a BETWEEN; after NOT the list
// would be negated: left alone.
bool operande_entier(std::string_view s, std::size_t debut) {
  std::size_t j = debut;
  while (j > 0 && blanc(s[j - 1])) --j;
  if (j > 0 && s[j - 1] == '(') return true;
  if (j == debut || j < 2 || s.substr(j - 2, 2) != "OR") return false;
  return j == 2 || blanc(s[j - 3]) || s[j - 3] == ')';
}

// `col IN (a, b, c…)` starting at the column name: its end and the comparisons, when it is one.
std::optional<std::pair<std::size_t, std::string>> comparaisons(std::string_view s, std::size_t debut,
                                                                std::size_t fin_nom) {
  if (!operande_entier(s, debut)) return std::nullopt;
  const std::string_view nom = s.substr(debut, fin_nom - debut);
  std::size_t i = apres_blancs(s, fin_nom);
  if (i == fin_nom || s.substr(i, 2) != "IN") return std::nullopt;
  i += 2;
  if (i < s.size() && (lettre_de_mot(s[i]) || (s[i] >= 'A' && s[i] <= 'Z'))) return std::nullopt;
  i = apres_blancs(s, i);
  if (i >= s.size() || s[i] != '(') return std::nullopt;
  std::vector<std::string_view> constantes;
  for (++i;;) {
    i = apres_blancs(s, i);
    const std::size_t fin = fin_constante(s, i);
    if (fin == RIEN) return std::nullopt;
    constantes.push_back(s.substr(i, fin - i));
    i = apres_blancs(s, fin);
    if (i >= s.size()) return std::nullopt;
    if (s[i] == ')') break;
    if (s[i] != ',') return std::nullopt;
    ++i;
  }
  // One or two constants are compared directly by SQLite already.
  if (constantes.size() < 3) return std::nullopt;
  std::string texte = "(";
  for (std::size_t k = 0; k < constantes.size(); ++k) {
    if (k > 0) texte += " OR ";
    texte.append(nom).append(" = ").append(constantes[k]);
  }
  texte += ')';
  return std::pair{i + 1, std::move(texte)};
}

using TextesTables = std::vector<std::pair<std::string, std::string>>;

Resultat<TextesTables> tables_a_reecrire(Connexion& c) {
  TextesTables a_reecrire;
  SQLite::Statement st(c, "SELECT name, sql FROM main.sqlite_schema WHERE type = 'table' AND sql IS NOT NULL");
  while (st.executeStep()) {
    auto [nom, sql] = TRY((lire_ligne<std::string, std::string>(st)));
    std::string neuf = sans_listes_de_controle(sql);
    if (neuf != sql) a_reecrire.emplace_back(std::move(nom), std::move(neuf));
  }
  return a_reecrire;
}

// Defensive mode forbids writing the schema: lifted for the rewrite only, then put back, with
// writable_schema off again whatever happens.
class SchemaModifiable {
 public:
  explicit SchemaModifiable(Connexion& c) : c_(c) {
    sqlite3_db_config(c_.poignee(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensif_);
    if (sqlite3_db_config(c_.poignee(), SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr) != SQLITE_OK)
      throw SQLite::Exception("mode défensif impossible à lever");
    c_.exec("PRAGMA writable_schema = ON");
  }
  ~SchemaModifiable() {
    try {
      c_.exec("PRAGMA writable_schema = OFF");
    } catch (...) {
      // Setting a flag of the connection: it does not fail once the connection is open.
    }
    sqlite3_db_config(c_.poignee(), SQLITE_DBCONFIG_DEFENSIVE, defensif_, nullptr);
  }
  SchemaModifiable(const SchemaModifiable&) = delete;
  SchemaModifiable& operator=(const SchemaModifiable&) = delete;

 private:
  Connexion& c_;
  int defensif_ = 1;
};

}  // namespace

std::string sans_listes_de_controle(std::string_view sql) {
  std::string sortie;
  sortie.reserve(sql.size() + sql.size() / 4);
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const std::size_t fin = fin_cite(sql, i);
      sortie.append(sql.substr(i, fin - i));
      i = fin;
      continue;
    }
    const bool debut_de_nom = (c >= 'a' && c <= 'z') || c == '_';
    if (!debut_de_nom || (i > 0 && lettre_de_mot(sql[i - 1]))) {
      sortie += c;
      ++i;
      continue;
    }
    std::size_t fin_nom = i;
    while (fin_nom < sql.size() && lettre_de_mot(sql[fin_nom])) ++fin_nom;
    if (auto r = comparaisons(sql, i, fin_nom)) {
      sortie += r->second;
      i = r->first;
    } else {
      sortie.append(sql.substr(i, fin_nom - i));
      i = fin_nom;
    }
  }
  return sortie;
}

Resultat<bool> reecrire_controles_en_liste(Connexion& c) {
  try {
    if (TRY(tables_a_reecrire(c)).empty()) return false;
    TransactionEcriture tx(c);
    // Read again under the lock: another process may have done it in between.
    const auto tables = TRY(tables_a_reecrire(c));
    if (tables.empty()) return false;
    std::string resultat;
    {
      const auto version = c.execAndGet("PRAGMA main.schema_version").getInt64();
      SchemaModifiable modifiable(c);
      SQLite::Statement maj(c, "UPDATE main.sqlite_schema SET sql = ?1 WHERE type = 'table' AND name = ?2");
      for (const auto& [nom, sql] : tables) {
        maj.bind(1, sql);
        maj.bind(2, nom);
        maj.exec();
        maj.reset();
      }
      // Other connections see the new texts by the new version; this one re-reads them at once.
      c.exec("PRAGMA main.schema_version = " + std::to_string(version + 1));
    }
    // Every row of the rewritten tables against their new constraints. quick_check, table by
    // table: no row or index was touched, so matching indexes with rows (integrity_check's extra
    // pass, seconds on a large project) would only repeat what the file already held.
    for (const auto& [nom, sql] : tables) {
      resultat = c.execAndGet("PRAGMA main.quick_check(" + identifiant_sql(nom) + ")").getString();
      if (resultat != "ok") break;
    }
    if (resultat != "ok") {
      // Left in the old form, which holds the same rows: the base still opens as before.
      journal::erreur(CIBLE, "contrôles en liste laissés tels quels", {{"verification", resultat}});
      return false;
    }
    tx.valider();
    journal::info(CIBLE, "contrôles en liste réécrits", {{"tables", std::to_string(tables.size())}});
    return true;
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

}  // namespace zarn

/*
 * Rewrites the schema's insert triggers as temporary ones that ask an SQL function for the uuid
 * and clock to register, and later puts the originals back. inscrire_directement checks and copies
 * every trigger text before it changes anything, then registers the function and swaps the
 * triggers. The returned pointer leads to the same IdentiteAttendue that attendue_sql reads at
 * each insert, so it is the channel for setting the awaited identity. retablir_inscriptions needs
 * that same result, because it holds the CREATE texts of the dropped triggers.
 */
#include "noyau/synchro/inscription_directe.hpp"

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"

namespace zarn::synchro {

namespace {

constexpr std::string_view PREFIXE = "direct_";
constexpr const char* FONCTION = "synchro_attendue";
constexpr std::string_view AJOUT = "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms)";
constexpr std::string_view AJOUT_DIRECT =
    "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, hlc, sale, modifie_ms)";
constexpr std::string_view UUID_HASARD = "lower(hex(randomblob(16))), new.rowid, ";

// synchro_attendue(table, rowid, 0 | 1): the awaited uuid (0) or clock (1) for this row of that
// table, NULL for any other. The first row that asks takes the identity, whatever it asks first.
void attendue_sql(sqlite3_context* ctx, int, sqlite3_value** args) {
  // The copied trigger calls this twice per row, once for the uuid and once for the clock, so
  // `prise` has to remember the rowid between calls. Once row 12 has taken the identity, row 13 of
  // the same table gets NULL.
  auto* a = static_cast<IdentiteAttendue*>(sqlite3_user_data(ctx));
  const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  if (!a->active || !table ||
      std::string_view(table, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))) != a->table) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::int64_t rowid = sqlite3_value_int64(args[1]);
  if (!a->prise) a->prise = rowid;
  if (*a->prise != rowid) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string& v = sqlite3_value_int(args[2]) == 0 ? a->uuid : a->hlc;
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the identity may be changed for the next
  // row afterwards.
  sqlite3_result_text(ctx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void detruire_attendue(void* a) { delete static_cast<IdentiteAttendue*>(a); }

// Exactly one occurrence of `motif` in `texte`, replaced by `par`; false otherwise.
bool remplacer_une_fois(std::string& texte, std::string_view motif, std::string_view par) {
  // Zero or several matches both fail and leave the text untouched: a rewrite at a guessed place
  // could register rows wrongly.
  const auto i = texte.find(motif);
  if (i == std::string::npos || texte.find(motif, i + motif.size()) != std::string::npos) return false;
  texte.replace(i, motif.size(), par);
  return true;
}

}  // namespace

std::optional<std::string> copie_inscription(std::string_view nom, std::string_view table, std::string_view sql) {
  // The header must match byte for byte, quoting included, since everything after it is reused as
  // the new trigger's body.
  const std::string entete =
      "CREATE TRIGGER " + identifiant_sql(nom) + " AFTER INSERT ON " + identifiant_sql(table) + " ";
  if (!sql.starts_with(entete)) return std::nullopt;
  std::string reste(sql.substr(entete.size()));
  const std::string t = litteral_sql(table);
  const std::string valeurs = "VALUES (" + t + ", " + std::string(UUID_HASARD);
  // Only the uuid has a random fallback through coalesce. For a row that is not awaited, the clock
  // argument stays NULL, and hlc is inserted as NULL.
  const std::string valeurs_directes = "VALUES (" + t + ", coalesce(" + FONCTION + "(" + t +
                                       ", new.rowid, 0), lower(hex(randomblob(16)))), new.rowid, " + FONCTION + "(" +
                                       t + ", new.rowid, 1), ";
  // The column list and the values gain hlc together, or their counts would differ. The new values
  // keep one randomblob as the fallback, so the check that follows passes only if its first and
  // last occurrences are the same one.
  if (!remplacer_une_fois(reste, AJOUT, AJOUT_DIRECT) || !remplacer_une_fois(reste, valeurs, valeurs_directes))
    return std::nullopt;
  // Any other registration in the body is a form this does not know.
  if (reste.find("randomblob") != reste.rfind("randomblob")) return std::nullopt;
  return "CREATE TEMP TRIGGER " + identifiant_sql(std::string(PREFIXE) + std::string(nom)) + " AFTER INSERT ON main." +
         identifiant_sql(table) + " " + reste;
}

Resultat<InscriptionsDirectes> inscrire_directement(Connexion& c) {
  return sans_exception([&]() -> Resultat<InscriptionsDirectes> {
    InscriptionsDirectes inscriptions;
    std::vector<std::string> copies;
    {
      // The enclosing block ends this read of sqlite_schema before the DROP statements below
      // modify that table.
      SQLite::Statement st(c,
                           "SELECT name, tbl_name, sql FROM main.sqlite_schema WHERE type = 'trigger' "
                           "AND name = 'synchro_' || tbl_name || '_ajout' ORDER BY name");
      while (st.executeStep()) {
        auto [nom, table, sql] = TRY((lire_ligne<std::string, std::string, std::string>(st)));
        if (!est_table_synchro(table)) continue;
        auto copie = copie_inscription(nom, table, sql);
        // One unknown form abandons the whole swap; nothing has been dropped yet, so returning an
        // empty result is enough.
        if (!copie) return InscriptionsDirectes{};
        copies.push_back(std::move(*copie));
        inscriptions.declencheurs.emplace_back(std::move(nom), std::move(sql));
      }
    }
    // A missing trigger shows up only as a lower count, because the query returns just the ones
    // that exist.
    if (inscriptions.declencheurs.size() != TABLES_013.size() + TABLES_028.size()) return InscriptionsDirectes{};
    // Owned by the connection from here: freed when the function is replaced or removed, or when
    // the connection closes.
    auto* attendue = new IdentiteAttendue;
    // When registration fails, SQLite itself calls detruire_attendue, so the error path must not
    // delete the object again.
    if (int rc = sqlite3_create_function_v2(c.poignee(), FONCTION, 3, SQLITE_UTF8, attendue, attendue_sql, nullptr,
                                            nullptr, detruire_attendue);
        rc != SQLITE_OK)
      return Echec(erreur_sqlite(c.poignee(), rc));
    inscriptions.attendue = attendue;
    // An original left beside its copy would register each inserted row twice.
    for (const auto& [nom, sql] : inscriptions.declencheurs) c.exec("DROP TRIGGER main." + identifiant_sql(nom));
    for (const auto& copie : copies) c.exec(copie);
    return inscriptions;
  });
}

Resultat<void> retablir_inscriptions(Connexion& c, const InscriptionsDirectes& inscriptions) {
  if (!inscriptions.attendue) return {};
  return sans_exception([&]() -> Resultat<void> {
    // The copies go before the originals return, for the same reason, and before the function they
    // call is removed.
    for (const auto& [nom, sql] : inscriptions.declencheurs)
      c.exec("DROP TRIGGER temp." + identifiant_sql(std::string(PREFIXE) + nom));
    for (const auto& [nom, sql] : inscriptions.declencheurs) c.exec(sql);
    // Refused only while a statement runs: the function then stays, read by no trigger, until the
    // next receive replaces it or the connection closes.
    sqlite3_create_function_v2(c.poignee(), FONCTION, 3, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
  });
}

}  // namespace zarn::synchro

/*
 * Rewrites the text of each trigger that names the index so that its body fills a temporary table,
 * then later replays that table into the index. The swap reads and converts the triggers first and
 * changes the schema only afterwards. The returned names and original texts are what the catch-up
 * needs to restore them; an empty list means nothing was swapped and makes the catch-up do
 * nothing. Both calls need the same connection, since the notes and the copies live in its temp
 * schema.
 */
#include "noyau/synchro/recherche_differee.hpp"

#include <cctype>

#include <boost/algorithm/string/replace.hpp>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/synchro/sql.hpp"

namespace zarn::synchro {

namespace {

constexpr std::string_view TABLE = "cherche";
constexpr std::string_view PREFIXE = "differe_";
// These texts are matched character for character. A trigger that writes the index with other
// spacing still names `cherche` after the replacements, and copie_differee then refuses it.
constexpr std::string_view AJOUT = "INSERT INTO cherche (rowid, titre, texte, manga_id)";
constexpr std::string_view AJOUT_NOTE = "INSERT INTO cherche_attente (cle, titre, texte, manga_id)";
constexpr std::string_view RETRAIT = "DELETE FROM cherche WHERE rowid = ";

bool lettre_identifiant(char x) { return std::isalnum(static_cast<unsigned char>(x)) || x == '_'; }

// Whether the text names the index table as a word (cherche_attente or recherche do not).
bool nomme_la_table(std::string_view sql) {
  for (auto i = sql.find(TABLE); i != std::string_view::npos; i = sql.find(TABLE, i + 1)) {
    const bool debut = i == 0 || !lettre_identifiant(sql[i - 1]);
    const bool fin = i + TABLE.size() == sql.size() || !lettre_identifiant(sql[i + TABLE.size()]);
    if (debut && fin) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> copie_differee(std::string_view nom, std::string_view sql) {
  const std::string entete = "CREATE TRIGGER " + std::string(nom) + " ";
  if (!sql.starts_with(entete)) return std::nullopt;
  std::string reste(sql.substr(entete.size()));
  boost::algorithm::replace_all(reste, AJOUT, AJOUT_NOTE);
  // A removal is noted as an entry without content.
  for (auto i = reste.find(RETRAIT); i != std::string::npos; i = reste.find(RETRAIT, i)) {
    const auto fin = reste.find(';', i);
    if (fin == std::string::npos) return std::nullopt;
    // For `DELETE FROM cherche WHERE rowid = old.id;` the key is `old.id` and the note is `INSERT
    // INTO cherche_attente (cle, present) VALUES (old.id, 0)`; the semicolon stays in place.
    const std::string cle = reste.substr(i + RETRAIT.size(), fin - i - RETRAIT.size());
    const std::string note = "INSERT INTO cherche_attente (cle, present) VALUES (" + cle + ", 0)";
    reste.replace(i, fin - i, note);
    i += note.size();
  }
  // Any other use of the index is a form this does not know.
  if (nomme_la_table(reste)) return std::nullopt;
  // The copy has to be TEMP: in SQLite a trigger of main cannot write to a table of temp.
  return "CREATE TEMP TRIGGER " + identifiant_sql(std::string(PREFIXE) + std::string(nom)) + " " + reste;
}

Resultat<RechercheDifferee> differer_recherche(Connexion& c) {
  return sans_exception([&]() -> Resultat<RechercheDifferee> {
    RechercheDifferee differee;
    std::vector<std::string> copies;
    {
      SQLite::Statement st(c, "SELECT name, sql FROM main.sqlite_schema WHERE type = 'trigger' ORDER BY name");
      while (st.executeStep()) {
        auto [nom, sql] = TRY((lire_ligne<std::string, std::string>(st)));
        if (!nomme_la_table(sql)) continue;
        auto copie = copie_differee(nom, sql);
        // One refusal gives up the whole swap, at a point where no trigger has been dropped.
        if (!copie) return RechercheDifferee{};
        copies.push_back(std::move(*copie));
        differee.declencheurs.emplace_back(std::move(nom), std::move(sql));
      }
    }
    if (differee.declencheurs.empty()) return differee;
    // n orders the notes: the last one of an entry is its state at the end.
    c.exec(
        "DROP TABLE IF EXISTS temp.cherche_attente;"
        "CREATE TEMP TABLE cherche_attente (n INTEGER PRIMARY KEY, cle INTEGER, titre, texte, manga_id, present "
        "DEFAULT 1)");
    for (const auto& [nom, sql] : differee.declencheurs) c.exec("DROP TRIGGER main." + identifiant_sql(nom));
    for (const auto& copie : copies) c.exec(copie);
    return differee;
  });
}

Resultat<void> rattraper_recherche(Connexion& c, const RechercheDifferee& differee) {
  if (differee.declencheurs.empty()) return {};
  return sans_exception([&]() -> Resultat<void> {
    // Every noted key leaves the index first and comes back only if its last note has content. For
    // key 7, a removal (n = 1) then content (n = 2) gives one fresh row; a further removal (n = 3)
    // leaves it out.
    c.exec(
        "DELETE FROM cherche WHERE rowid IN (SELECT DISTINCT cle FROM temp.cherche_attente);"
        // SQLite gives the bare columns of the row that holds max(n).
        "INSERT INTO cherche (rowid, titre, texte, manga_id) "
        "SELECT cle, titre, texte, manga_id FROM "
        "(SELECT cle, max(n), titre, texte, manga_id, present FROM temp.cherche_attente GROUP BY cle) "
        "WHERE present = 1 ORDER BY cle");
    for (const auto& [nom, sql] : differee.declencheurs)
      c.exec("DROP TRIGGER temp." + identifiant_sql(std::string(PREFIXE) + nom));
    c.exec("DROP TABLE temp.cherche_attente");
    for (const auto& [nom, sql] : differee.declencheurs) c.exec(sql);
    return {};
  });
}

}  // namespace zarn::synchro

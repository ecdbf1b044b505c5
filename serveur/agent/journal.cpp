#include "serveur/agent/journal.hpp"

#include <algorithm>
#include <optional>

#include <sqlite3.h>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"

namespace zarn::agent {

namespace {

// Every main table but SQLite's own, the sync bookkeeping and the agent's conversation.
constexpr const char* SQL_TABLES =
    "SELECT name FROM pragma_table_list\n"
    "             WHERE schema = 'main' AND type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'\n"
    "               AND name NOT LIKE 'synchro\\_%' ESCAPE '\\'\n"
    "               AND name NOT IN ('agent_fil', 'discussion', 'agent_action', 'agent_annule', 'agent_choix',\n"
    "                                'agent_action_plus')\n"
    "             ORDER BY name";

// The SQL expression that writes one column's value as a literal giving back every byte: quote()
// stops a text at its first NUL, so a text is written as its bytes cast back to text.
std::string litteral_de(std::string_view ligne, const std::string& colonne) {
  const std::string v = std::string(ligne) + "." + colonne;
  return "CASE typeof(" + v + ") WHEN 'text' THEN 'CAST(' || quote(CAST(" + v +
         " AS BLOB)) || ' AS TEXT)' ELSE quote(" + v + ") END";
}

// `'<avant>' || <literal of ligne."c1"> || '<entre>' || <literal of ligne."c2"> ...`: the SQL
// expression that writes each column's value as a literal, each preceded by the text that
// `morceau` gives.
template <class Morceau>
std::string valeurs(const std::vector<std::string>& colonnes, std::string_view ligne, Morceau&& morceau) {
  std::string s;
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    if (i > 0) s += " || ";
    s += litteral_sql(morceau(i, identifiant_sql(colonnes[i])));
    s += " || " + litteral_de(ligne, identifiant_sql(colonnes[i]));
  }
  return s;
}

std::string declencheurs(const std::string& table, const std::vector<std::string>& colonnes) {
  const std::string t = identifiant_sql(table);
  const std::string quand =
      " WHEN EXISTS (SELECT 1 FROM temp.zarn_journal) BEGIN INSERT INTO agent_annule (action_id, inverse) SELECT "
      "action_id, ";
  const std::string fin = " FROM temp.zarn_journal; END;\n";
  // The row as this change left it: a reversal applies only to a row still in that state.
  const std::string garde_new =
      valeurs(colonnes, "NEW", [](std::size_t, const std::string& c) { return " AND " + c + " IS "; });
  const std::string affectations =
      valeurs(colonnes, "OLD", [](std::size_t i, const std::string& c) { return (i > 0 ? ", " : "") + c + " = "; });
  std::string liste;
  for (std::size_t i = 0; i < colonnes.size(); ++i) liste += (i > 0 ? ", " : "") + identifiant_sql(colonnes[i]);
  const std::string valeurs_old =
      valeurs(colonnes, "OLD", [](std::size_t i, const std::string&) { return std::string(i > 0 ? ", " : ""); });

  auto nom = [&](std::string_view suffixe) { return identifiant_sql("zarn_j_" + table + std::string(suffixe)); };
  std::string s;
  s += "CREATE TEMP TRIGGER " + nom("_i") + " AFTER INSERT ON main." + t + quand +
       litteral_sql("DELETE FROM " + t + " WHERE rowid = ") + " || NEW.rowid" +
       (colonnes.empty() ? "" : " || " + garde_new) + fin;
  if (!colonnes.empty())
    s += "CREATE TEMP TRIGGER " + nom("_u") + " AFTER UPDATE ON main." + t + quand +
         litteral_sql("UPDATE " + t + " SET ") + " || " + affectations + " || " + litteral_sql(" WHERE rowid = ") +
         " || NEW.rowid || " + garde_new + fin;
  s += "CREATE TEMP TRIGGER " + nom("_d") + " AFTER DELETE ON main." + t + quand +
       litteral_sql("INSERT INTO " + t + " (rowid" + (colonnes.empty() ? "" : ", " + liste) + ") VALUES (") +
       " || OLD.rowid" + (colonnes.empty() ? "" : " || ', ' || " + valeurs_old) + " || ')'" + fin;
  return s;
}

Resultat<void> preparer(Connexion& c) {
  if (c.execAndGet("SELECT count(*) FROM temp.sqlite_master WHERE type = 'table' AND name = 'zarn_journal'").getInt() >
      0)
    return {};
  std::string script = "CREATE TEMP TABLE zarn_journal (action_id INTEGER NOT NULL);\n";
  const auto tables = TRY(tables_journalisees(c));
  for (const auto& table : tables) {
    std::vector<std::string> colonnes;
    SQLite::Statement st(c, "SELECT name FROM pragma_table_info(?1)");
    st.bind(1, table);
    while (st.executeStep()) colonnes.push_back(TRY(lire_ligne_seule<std::string>(st)));
    script += declencheurs(table, colonnes);
  }
  c.exec(script);
  return {};
}

// What one replayed statement did, as the update hook saw it.
struct Changement {
  int operation;
  std::string table;
};

struct Rejeu {
  const std::vector<std::string>* tables = nullptr;  // sorted
  std::optional<int> genre;                          // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
  std::vector<Changement> changements;

  bool couverte(const char* table) const {
    return table && std::binary_search(tables->begin(), tables->end(), std::string_view(table));
  }
};

// Inside a trigger program the schema speaks, not the stored text: anything goes there. At the
// top level only writes and reads of project tables in main.
int autoriser(void* donnees, int code, const char* a3, const char*, const char* base, const char* declencheur) {
  auto* rejeu = static_cast<Rejeu*>(donnees);

  if (declencheur) return SQLITE_OK;
  const bool principale = base && std::string_view(base) == "main";
  switch (code) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (!principale || !rejeu->couverte(a3)) return SQLITE_DENY;
      if (!rejeu->genre) rejeu->genre = code;
      return SQLITE_OK;
    case SQLITE_READ: return principale && rejeu->couverte(a3) ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
  }
}

// The first compilation, which only opens what the statement's triggers use, may read and call
// functions anywhere, but nothing that takes effect while compiling (a pragma, an attachment,
// a transaction or a schema change).
int autoriser_ouverture(void*, int code, const char* a3, const char* a4, const char*, const char*) {
  switch (code) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_PRAGMA: return a3 && std::string_view(a3) == "data_version" && !a4 ? SQLITE_OK : SQLITE_DENY;
    default: return SQLITE_DENY;
  }
}

void noter_changement(void* donnees, int operation, const char*, const char* table, sqlite3_int64) {
  static_cast<Rejeu*>(donnees)->changements.push_back({operation, table ? table : ""});
}

// The authorizer while the stored text is compiled, removed on every way out (nothing else on the
// connection sets one). It judges the statement and the trigger programs compiled into it; what a
// virtual table prepares for itself while the statement runs is the schema's, not the text's.
class Autorisation {
 public:
  Autorisation(sqlite3* db, Rejeu& rejeu) : db_(db) { sqlite3_set_authorizer(db_, autoriser, &rejeu); }
  explicit Autorisation(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, autoriser_ouverture, nullptr); }
  ~Autorisation() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
  Autorisation(const Autorisation&) = delete;
  Autorisation& operator=(const Autorisation&) = delete;

 private:
  sqlite3* db_;
};

// The update hook while the statement runs: every row it changes, cascades included.
class Observation {
 public:
  Observation(sqlite3* db, Rejeu& rejeu) : db_(db) { sqlite3_update_hook(db_, noter_changement, &rejeu); }
  ~Observation() { sqlite3_update_hook(db_, nullptr, nullptr); }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;

 private:
  sqlite3* db_;
};

struct Instruction {
  sqlite3_stmt* st = nullptr;
  ~Instruction() { sqlite3_finalize(st); }
};

Erreur refus_rejeu(std::string raison) { return Erreur::base("annulation refusée : " + raison); }

Resultat<void> rejouer(Connexion& c, const std::string& inverse, const std::vector<std::string>& tables) {
  sqlite3* db = c.poignee();
  const int taille = static_cast<int>(inverse.size());
  // A first compilation without the authorizer lets the connection open what the statement's
  // triggers use (the search index reads its own tables then); nothing runs.
  {
    Autorisation ouverture(db);
    Instruction essai;
    const int rc = sqlite3_prepare_v3(db, inverse.data(), taille, 0, &essai.st, nullptr);
    if (rc != SQLITE_OK) return Echec(erreur_sqlite(db, rc));
  }
  Rejeu rejeu;
  rejeu.tables = &tables;
  Instruction instruction;
  const char* reste = nullptr;
  {
    Autorisation autorisation(db, rejeu);
    const int rc = sqlite3_prepare_v3(db, inverse.data(), taille, 0, &instruction.st, &reste);
    if (rc != SQLITE_OK) return Echec(erreur_sqlite(db, rc));
  }
  if (!instruction.st) return Echec(refus_rejeu("instruction vide"));
  const std::string_view suite(reste, static_cast<std::size_t>(inverse.data() + inverse.size() - reste));
  if (suite.find_first_not_of(" \t\r\n") != std::string_view::npos)
    return Echec(refus_rejeu("une seule instruction attendue"));
  if (!rejeu.genre) return Echec(refus_rejeu("écriture attendue"));
  {
    Observation observation(db, rejeu);
    const int pas = sqlite3_step(instruction.st);
    if (pas != SQLITE_DONE) return Echec(erreur_sqlite(db, pas));
  }
  const auto lignes = sqlite3_changes64(db);
  // The row is no longer as the action left it.
  if (*rejeu.genre != SQLITE_INSERT && lignes == 0) return Echec(Erreur::refuse(std::string(PHRASE_DEPENDANCES)));
  // Every genuine reversal names one row by its rowid: more is a statement the journal never wrote.
  if (lignes != 1) return Echec(refus_rejeu(std::to_string(lignes) + " lignes changées pour une"));
  // Rows beyond the one reversed, deleted or rewritten along with it (a cascade).
  const auto touchees = std::count_if(rejeu.changements.begin(), rejeu.changements.end(), [&](const Changement& ch) {
    return ch.operation != SQLITE_INSERT && std::binary_search(tables.begin(), tables.end(), ch.table);
  });
  if (touchees > (*rejeu.genre == SQLITE_INSERT ? 0 : 1)) return Echec(Erreur::refuse(std::string(PHRASE_DEPENDANCES)));
  return {};
}

}  // namespace

Resultat<std::vector<std::string>> tables_journalisees(Connexion& c) {
  std::vector<std::string> tables;
  SQLite::Statement st(c, SQL_TABLES);
  while (st.executeStep()) tables.push_back(TRY(lire_ligne_seule<std::string>(st)));
  return tables;
}

Resultat<void> preparer_journal(Connexion& c) {
  try {
    return preparer(c);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

JournalAction::~JournalAction() {
  if (ouvert_) sqlite3_exec(c_.poignee(), "DELETE FROM temp.zarn_journal", nullptr, nullptr, nullptr);
}

Resultat<void> JournalAction::ouvrir(std::int64_t action_id) {
  TRY(preparer_journal(c_));
  try {
    ouvert_ = true;
    c_.exec("DELETE FROM temp.zarn_journal");
    SQLite::Statement st(c_, "INSERT INTO temp.zarn_journal (action_id) VALUES (?1)");
    st.bind(1, action_id);
    st.exec();
    return {};
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<void> JournalAction::fermer() {
  try {
    c_.exec("DELETE FROM temp.zarn_journal");
    ouvert_ = false;
    return {};
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

Resultat<void> annuler_actions(Connexion& c, const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return {};
  const auto tables = TRY(tables_journalisees(c));  // sorted by the query
  sqlite3_db_config(c.poignee(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  TransactionEcriture transaction(c);
  c.exec("PRAGMA defer_foreign_keys = 1");
  for (std::int64_t id : ids) {
    std::vector<std::string> inverses;
    {
      auto& st = c.preparer("SELECT inverse FROM agent_annule WHERE action_id = ?1 ORDER BY id DESC");
      const RemiseAZero raz(st);
      st.bind(1, id);
      while (st.executeStep()) inverses.push_back(TRY(lire_ligne_seule<std::string>(st)));
    }
    for (const auto& inverse : inverses) TRY(rejouer(c, inverse, tables));
    auto& efface = c.preparer("DELETE FROM agent_annule WHERE action_id = ?1");
    efface.bind(1, id);
    efface.exec();
  }
  try {
    transaction.valider();
  } catch (const SQLite::Exception& e) {
    // A foreign key the reversal broke: a row written since depends on what the undo takes away.
    if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_FOREIGNKEY)
      return Echec(Erreur::refuse(std::string(PHRASE_DEPENDANCES)));
    // Any other failure of the commit (a full disk, a busy or damaged file) is the database's.
    return Echec(erreur_sql(e));
  }
  return {};
}

}  // namespace zarn::agent

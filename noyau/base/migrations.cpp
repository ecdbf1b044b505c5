#include "noyau/base/migrations.hpp"

#include <string>

#include <sqlite3.h>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/migrations_sql.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/journal.hpp"

namespace zarn {

namespace {

constexpr const char* CIBLE = "zarn_noyau::base";

// The log call comes first because the text is then moved into the returned error.
Erreur echec_migration(std::string texte) {
  journal::erreur(CIBLE, "migration de la base impossible", {{"erreur", texte}});
  return Erreur::migration(std::move(texte));
}

std::string decrire(const Erreur& e) { return affichage_erreur(e); }

}  // namespace

// A database whose version was never set reads as 0, so every migration is pending for it.
Resultat<int> version_schema(Connexion& c) {
  try {
    SQLite::Statement st(c, "PRAGMA user_version");
    if (!st.executeStep()) return 0;
    return lire_ligne_seule<int>(st);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// IF NOT EXISTS lets this run at each start. No transaction is opened here, and the first failure
// stops the loop.
Resultat<void> creer_index_de_la_base(Connexion& c) {
  try {
    for (const char* sql : INDEX_DE_LA_BASE) c.exec(sql);
  } catch (const SQLite::Exception& e) {
    return Echec(echec_migration(std::string("index de la base : ") + e.what()));
  }
  return {};
}

Resultat<void> executer_migrations(Connexion& c, std::span<const Migration> liste) {
  const int derniere = static_cast<int>(liste.size());
  auto lue = version_schema(c);
  if (!lue) return Echec(echec_migration("lecture de la version : " + decrire(lue.error())));
  // The usual case ends here, before any write lock is asked for.
  if (*lue == derniere) return {};
  if (*lue < 0) return Echec(echec_migration("version de la base invalide : " + std::to_string(*lue)));
  if (*lue > derniere)
    return Echec(echec_migration("la base est en version " + std::to_string(*lue) +
                                 ", plus récente que ce programme (version " + std::to_string(derniere) + ")"));
  int depart = *lue;
  // Tells the catch blocks which version was running: 0 means none had started, and a failure
  // after the loop carries the last version.
  int en_cours = 0;
  try {
    TransactionEcriture tx(c);
    // Another process may have migrated the file between the read and the lock.
    auto relue = version_schema(c);
    if (!relue) return Echec(echec_migration("lecture de la version : " + decrire(relue.error())));
    depart = *relue;
    if (depart == derniere) return {};
    if (depart < 0) return Echec(echec_migration("version de la base invalide : " + std::to_string(depart)));
    if (depart > derniere)
      return Echec(
          echec_migration("la base est en version " + std::to_string(depart) + ", plus récente que ce programme"));
    // Version v sits at index v - 1: from version 11 with 28 entries, the loop runs liste[11] to
    // liste[27].
    for (int v = depart + 1; v <= derniere; ++v) {
      en_cours = v;
      const Migration& m = liste[static_cast<std::size_t>(v - 1)];
      c.exec(m.sql);
      // An entry built with nullptr holds an empty std::function, which tests false.
      if (m.crochet) {
        auto r = m.crochet(c);
        if (!r) return Echec(echec_migration("version " + std::to_string(v) + " : " + decrire(r.error())));
      }
    }
    // user_version lives in the database file, so it commits together with the schema changes, and
    // an interrupted run keeps the old number.
    c.exec("PRAGMA user_version = " + std::to_string(derniere));
    tx.valider();
  } catch (const SQLite::Exception& e) {
    // SQLite::Exception derives from std::exception, so this handler must stay first or the
    // extended code would be lost.
    return Echec(echec_migration("version " + std::to_string(en_cours) + " : " + e.what() + " (code " +
                                 std::to_string(e.getExtendedErrorCode()) + ")"));
  } catch (const std::exception& e) {
    return Echec(echec_migration("version " + std::to_string(en_cours) + " : " + e.what()));
  }
  journal::info(CIBLE, "base migrée", {{"version", std::to_string(derniere)}, {"depuis", std::to_string(depart)}});
  return {};
}

Resultat<void> migrer(Connexion& c) { return executer_migrations(c, liste_migrations()); }

const std::vector<Migration>& liste_migrations() {
  static const std::vector<Migration> liste = [] {
    std::vector<Migration> l;
    // Raising VERSION_SCHEMA needs a matching text in sql_migration, which gives nullptr past its
    // last one.
    for (int v = 1; v <= VERSION_SCHEMA; ++v) l.push_back({sql_migration(v), nullptr});
    // Index 12 is version 13, whose SQL creates the synchro_ tables just before this hook runs;
    // index 27 is version 28.
    l[12].crochet = [](Connexion& c) { return installer_declencheurs(c, TABLES_013); };
    l[27].crochet = [](Connexion& c) { return installer_declencheurs(c, TABLES_028); };
    return l;
  }();
  return liste;
}

}  // namespace zarn

/*
 * Finds the rows that point at a given row, and stores them as changes before a deletion takes or
 * alters them, so that they can return with it. garder_dependants walks down and files each
 * dependant in synchro_etat under its direct parent; reprendre_dependants takes one parent's
 * entries back and oublier_dependants discards them. Bringing back a whole tree therefore takes
 * one reprendre_dependants call per restored parent, since a call reads a single level.
 */
#include "noyau/synchro/dependants.hpp"

#include <span>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/lecture_ligne.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"

namespace zarn::synchro {

namespace {

// Levels below the row whose dependants are kept, as for the texts its deletion takes.
constexpr int PROFONDEUR_MAX = 4;

// The keys of what is kept under one row: [debut, fin).
struct Plage {
  std::string debut, fin;
};

Plage plage(std::string_view table, std::string_view uuid) {
  const std::string prefixe = "evincee:" + std::string(table) + ":" + std::string(uuid);
  // ';' is the character right after ':' in ASCII, so the range holds exactly the keys that begin
  // with prefixe and a colon. For uuid ab, the keys of abc fall outside, as 'c' sorts after ';'.
  return {prefixe + ":", prefixe + ";"};
}

Resultat<void> garder_sous(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                           std::string_view uuid, int profondeur) {
  if (profondeur > PROFONDEUR_MAX) return {};
  for (const auto& d : TRY(dependants_directs(c, cache, table, rowid))) {
    const auto ins = TRY(inscription_de_ligne(c, d.table, d.rowid));
    if (!ins) continue;
    // A dependant without a readable clock is not stored, yet the walk can still go below it; one
    // without a registration ends its branch, for there is no uuid to file its children under.
    if (lire_hlc(ins->hlc)) {
      const DescriptionTable* description = TRY(decrire_table(cache, c, d.table));
      if (auto colonnes = TRY(lire_colonnes(c, *description, d.rowid)))
        TRY(garder_dependant(c, table, uuid, Changement{d.table, ins->uuid, ins->hlc, false, std::move(*colonnes)}));
    }
    // Only a cascading key deletes the dependant, and so puts the rows under it at stake.
    if (d.cascade) TRY(garder_sous(c, cache, d.table, d.rowid, ins->uuid, profondeur + 1));
  }
  return {};
}

}  // namespace

Resultat<std::vector<Dependant>> dependants_directs(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                                    std::int64_t rowid) {
  std::vector<Dependant> dependants;
  // Descriptions hold references from child to parent, so each listed table is searched for keys
  // to this one. A row that points here through two columns is listed twice.
  for (const auto& listes :
       {std::span<const std::string_view>(TABLES_013), std::span<const std::string_view>(TABLES_028)})
    for (std::string_view enfant : listes) {
      const DescriptionTable* d = TRY(decrire_table(cache, c, enfant));
      for (const auto& [colonne, ref] : d->references) {
        if (ref.table != table) continue;
        TRY(sans_exception([&]() -> Resultat<void> {
          SQLite::Statement st(
              c, "SELECT rowid FROM " + identifiant_sql(enfant) + " WHERE " + identifiant_sql(colonne) + " = ?1");
          st.bind(1, static_cast<std::int64_t>(rowid));
          while (st.executeStep())
            dependants.push_back({std::string(enfant), TRY(lire_ligne_seule<std::int64_t>(st)), ref.cascade});
          return {};
        }));
      }
    }
  return dependants;
}

Resultat<void> garder_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                                 std::string_view uuid) {
  return garder_sous(c, cache, table, rowid, uuid, 0);
}

Resultat<void> garder_dependant(Connexion& c, std::string_view table, std::string_view uuid, const Changement& ch) {
  return ecrire_etat_synchro(c, plage(table, uuid).debut + ch.uuid, ecrire_changement(ch));
}

Resultat<std::vector<Changement>> reprendre_dependants(Connexion& c, std::string_view table, std::string_view uuid) {
  const Plage p = plage(table, uuid);
  return sans_exception([&]() -> Resultat<std::vector<Changement>> {
    std::vector<Changement> gardes;
    {
      auto& st = c.preparer("SELECT valeur FROM synchro_etat WHERE cle >= ?1 AND cle < ?2");
      const RemiseAZero raz(st);
      st.bind(1, p.debut);
      st.bind(2, p.fin);
      while (st.executeStep())
        if (auto ch = lire_changement(TRY(lire_ligne_seule<std::string_view>(st)))) gardes.push_back(std::move(*ch));
    }
    if (gardes.empty()) return gardes;
    // Clears the whole range once at least one entry was read, unreadable ones included, so a
    // second call finds nothing.
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle >= ?1 AND cle < ?2", p.debut, p.fin);
    // A row changed or deleted since it was kept has its later version here already.
    std::erase_if(gardes, [&](const Changement& ch) {
      // The clock must match exactly: an entry kept at h1 is dropped once the registration says
      // h2, and also when there is no registration at all.
      return !ligne_existe(c, "SELECT 1 FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2 AND hlc = ?3", ch.table,
                           ch.uuid, ch.hlc);
    });
    return gardes;
  });
}

Resultat<void> oublier_dependants(Connexion& c, std::string_view table, std::string_view uuid) {
  const Plage p = plage(table, uuid);
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle >= ?1 AND cle < ?2", p.debut, p.fin);
    return {};
  });
}

}  // namespace zarn::synchro

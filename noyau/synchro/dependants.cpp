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

Resultat<void> parcourir_sous(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                              const VisiteDependant& visiter, int niveau) {
  if (niveau > PROFONDEUR_MAX) return {};
  for (const auto& d : TRY(dependants_directs(c, cache, table, rowid))) {
    if (TRY(visiter(d, table, rowid, niveau)) && d.cascade)
      TRY(parcourir_sous(c, cache, d.table, d.rowid, visiter, niveau + 1));
  }
  return {};
}

}  // namespace

Resultat<std::vector<Dependant>> dependants_directs(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                                    std::int64_t rowid) {
  std::vector<Dependant> dependants;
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

Resultat<void> parcourir_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                                    const VisiteDependant& visiter) {
  return parcourir_sous(c, cache, table, rowid, visiter, 0);
}

Resultat<void> garder_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                                 std::string_view uuid) {
  return parcourir_dependants(
      c, cache, table, rowid,
      [&](const Dependant& d, std::string_view table_parent, std::int64_t rowid_parent, int niveau) -> Resultat<bool> {
        // Kept under its own parent: the row itself, or a registered dependant (nothing goes below
        // one that is not).
        std::string parent(uuid);
        if (niveau > 0) parent = TRY(uuid_de_ligne(c, table_parent, rowid_parent)).value_or("");
        const auto ins = TRY(inscription_de_ligne(c, d.table, d.rowid));
        if (!ins) return false;
        if (lire_hlc(ins->hlc)) {
          const DescriptionTable* description = TRY(decrire_table(cache, c, d.table));
          if (auto colonnes = TRY(lire_colonnes(c, *description, d.rowid)))
            TRY(garder_dependant(c, table_parent, parent,
                                 Changement{d.table, ins->uuid, ins->hlc, false, std::move(*colonnes)}));
        }
        return true;
      });
}

Resultat<void> garder_dependant(Connexion& c, std::string_view table, std::string_view uuid, const Changement& ch) {
  return ecrire_evincee(c, table, uuid, ch);
}

Resultat<std::vector<Changement>> reprendre_dependants(Connexion& c, std::string_view table, std::string_view uuid) {
  auto gardes = TRY(retirer_evincees(c, table, uuid));
  return sans_exception([&]() -> Resultat<std::vector<Changement>> {
    // A row changed or deleted since it was kept has its later version here already.
    std::erase_if(gardes, [&](const Changement& ch) {
      return !ligne_existe(c, "SELECT 1 FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2 AND hlc = ?3", ch.table,
                           ch.uuid, ch.hlc);
    });
    return std::move(gardes);
  });
}

Resultat<void> oublier_dependants(Connexion& c, std::string_view table, std::string_view uuid) {
  return effacer_evincees(c, table, uuid);
}

}  // namespace zarn::synchro

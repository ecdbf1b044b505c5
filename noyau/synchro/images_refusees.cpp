/*
 * Builds the list of rows whose picture has to be replaced, in terms a person can recognise. Each
 * stored entry gives a table and a uuid, which images_a_remplacer resolves to the local rowid,
 * then to the project and its title, then to the row's own name. Entries that no longer resolve
 * are skipped without an error, whereas a failed read ends the whole call.
 */
#include "noyau/synchro/images_refusees.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/synchro/conflits.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

void champs_json(EcrivainJson& e, const ImageARemplacer& i) {
  e("table", i.table);
  e("id", i.id);
  e("manga_id", i.manga_id);
  e("manga", i.manga);
  e("nom", i.nom);
}

Resultat<std::vector<ImageARemplacer>> images_a_remplacer(Connexion& c) {
  const auto images = TRY(lire_images_refusees(c));
  std::vector<ImageARemplacer> liste;
  if (images.empty()) return liste;
  return sans_exception([&]() -> Resultat<std::vector<ImageARemplacer>> {
    CacheDescriptions cache;
    for (const auto& i : images) {
      // Only a table of the fixed list names a statement below.
      if (!est_table_synchro(i.table)) continue;
      SQLite::Statement st(c, "SELECT rowid_local FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2");
      st.bind(1, i.table);
      st.bind(2, i.uuid);
      if (!st.executeStep()) continue;
      // The registration can exist with a NULL rowid_local; such an entry has no local row to
      // show.
      const auto rowid = TRY(lire_ligne_seule<EntierNul>(st));
      if (!rowid) continue;
      ImageARemplacer a{i.table, *rowid, TRY(manga_de_ligne(c, cache, i.table, *rowid)), {}, {}};
      if (a.manga_id) {
        SQLite::Statement m(c, "SELECT titre FROM manga WHERE id = ?1");
        m.bind(1, *a.manga_id);
        if (m.executeStep()) a.manga = TRY(lire_ligne_seule<std::string>(m));
      }
      const DescriptionTable* d = TRY(decrire_table(cache, c, i.table));
      // Not every table has this column, and naming an absent one would make the statement fail to
      // prepare. A NULL name becomes an empty string.
      if (std::ranges::find(d->colonnes, "nom") != d->colonnes.end()) {
        SQLite::Statement n(c, "SELECT \"nom\" FROM " + identifiant_sql(i.table) + " WHERE rowid = ?1");
        n.bind(1, *rowid);
        // A row gone since its registration was read is not listed.
        if (!n.executeStep()) continue;
        a.nom = TRY(lire_ligne_seule<std::optional<std::string>>(n)).value_or("");
      }
      liste.push_back(std::move(a));
    }
    return liste;
  });
}

}  // namespace zarn::synchro

// Removing an item of the four ordered lists, and moving it by one place.
#include <algorithm>
#include <vector>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/atelier_structure/ecritures.hpp"
#include "serveur/atelier_structure/tables.hpp"

namespace zarn {

namespace {

Resultat<TableAtelier> table_verifiee(Connexion& c, std::int64_t manga_id, std::string_view genre, std::int64_t id) {
  const auto table = table_element_tovik(genre);
  if (!table) return Echec(Erreur::introuvable());
  TRY(verifier_element_atelier(c, *table, manga_id, id));
  return *table;
}

}  // namespace

Resultat<void> retirer_element_tovik(Connexion& c, std::int64_t manga_id, std::string_view genre, std::int64_t id) {
  const TableAtelier table = TRY(table_verifiee(c, manga_id, genre, id));
  auto& st = c.preparer(sql_table(table).retirer);
  st.bind(1, id);
  st.bind(2, manga_id);
  st.exec();
  return {};
}

Resultat<void> deplacer_element_tovik(Connexion& c, std::int64_t manga_id, std::string_view genre, std::int64_t id,
                                      std::int64_t sens) {
  const TableAtelier table = TRY(table_verifiee(c, manga_id, genre, id));
  const SqlTable& sql = sql_table(table);
  std::vector<std::int64_t> ids;
  {
    auto& st = c.preparer(sql.ordre);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) ids.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  }
  const auto p = std::find(ids.begin(), ids.end(), id);
  if (p == ids.end()) return Echec(Erreur::introuvable());
  const auto voisin = sens < 0 ? (p == ids.begin() ? ids.end() : p - 1) : p + 1;
  if (voisin == ids.end()) return {};  // already at that end: nothing written
  std::iter_swap(p, voisin);

  // The whole list is renumbered in one transaction, through one cached statement: all of it or
  // nothing, and one commit however long the list.
  PointDeReprise reprise(c);
  auto& st = c.preparer(sql.rang);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    st.bind(1, ids[k]);
    st.bind(2, static_cast<std::int64_t>(k + 1));
    st.exec();
    st.reset();
  }
  reprise.valider();
  return {};
}

}  // namespace zarn

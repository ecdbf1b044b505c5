/*
 * Checks a statement's SELECT list by column count or by name before values are read from it, and
 * puts the SQL text in the SQLITE_MISMATCH error so that the query at fault can be found.
 */
#include "noyau/base/ligne.hpp"

#include <sqlite3.h>

namespace zarn {

Resultat<void> verifier_largeur_ligne(const SQLite::Statement& st, std::size_t attendues) {
  const auto lues = static_cast<std::size_t>(st.getColumnCount());
  if (lues == attendues) return {};
  return Echec(Erreur::base(
      "ligne de " + std::to_string(lues) + " colonnes, " + std::to_string(attendues) + " attendues : " + st.getQuery(),
      SQLITE_MISMATCH));
}

Resultat<void> verifier_fragment_ligne(const SQLite::Statement& st, int premier, std::size_t nombre) {
  const auto lues = static_cast<std::size_t>(st.getColumnCount());
  // The sign is tested before the cast: -1 converted to size_t, plus 2, would wrap to 1 and pass.
  if (premier >= 0 && static_cast<std::size_t>(premier) + nombre <= lues) return {};
  return Echec(Erreur::base("ligne de " + std::to_string(lues) + " colonnes, " + std::to_string(nombre) +
                                " attendues depuis la colonne " + std::to_string(premier) + " : " + st.getQuery(),
                            SQLITE_MISMATCH));
}

Resultat<int> rang_colonne(const SQLite::Statement& st, std::string_view nom) {
  // The match is exact, case included; when two columns share a name, the first one wins.
  for (int i = 0; i < st.getColumnCount(); ++i)
    if (st.getColumnName(i) == nom) return i;
  return Echec(Erreur::base("colonne « " + std::string(nom) + " » absente : " + st.getQuery(), SQLITE_MISMATCH));
}

}  // namespace zarn

#pragma once
// Fixture of the free-form tree tests: the complete power project, edits applied as the route
// and the agent's tools apply them, and readers of the tree's rows.
#include <string>

#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"

namespace zarn::test {

// System 1 (manga 1) holds rubriques 121 (top) and 122 (under 121), fields 131 and 132 and
// sheets 141 (in 122, held by 31 then 32) and 142 (top); system 2 is the manga's other system,
// system 3 another manga's. Sheets 31 to 34 are manga 1's, 35 manga 2's.
struct Arbre : BasePouvoir {
  Arbre() { sql(PROJET_COMPLET); }

  Resultat<void> appliquer(const OpLibre& op, std::int64_t manga_id = 1) const {
    return sous_verrou([&](Connexion& c) { return appliquer_op_libre(c, manga_id, op); });
  }
  // One column of the rows of a statement, joined by ",".
  std::string liste(const std::string& requete) const {
    return ligne("SELECT coalesce(group_concat(x, ','), '') FROM (" + requete + ")");
  }
  // A system's rubriques as id:parent:rang in sibling order.
  std::string rubriques(std::int64_t systeme_id = 1) const {
    return liste(
        "SELECT id || ':' || coalesce(parent_id, '-') || ':' || rang AS x FROM pouvoir_rubrique WHERE systeme_id = " +
        std::to_string(systeme_id) + " ORDER BY coalesce(parent_id, 0), rang, id");
  }
  // Every row of the tree's tables, to show that a refused edit changed nothing.
  std::string tout() const {
    auto r = avec_base(base, [&](Connexion& c) -> std::string {
      std::string s;
      for (const char* t :
           {"pouvoir_niveau", "pouvoir_rubrique", "pouvoir_champ", "pouvoir_fiche", "pouvoir_porteur"}) {
        SQLite::Statement st(c, std::string("SELECT * FROM ") + t + " ORDER BY rowid");
        while (st.executeStep()) {
          for (int i = 0; i < st.getColumnCount(); ++i)
            s += (st.getColumn(i).isNull() ? "<NULL>" : st.getColumn(i).getString()) + "|";
          s += '\n';
        }
      }
      return s;
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

}  // namespace zarn::test

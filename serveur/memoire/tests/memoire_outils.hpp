#pragma once
// Fixture of the agent memory tests: a real database in a private directory, a small story with
// fixed ids, and the call of one memory operation on the locked connection.
#include <stdexcept>
#include <string>
#include <type_traits>

#include "noyau/base/base.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::test {

// Manga 1 "Cendres". Story order: arc 1 (chapters 1 and 2) at the top level (rang 1), then part
// 1 (rang 2) with arc 2 (no chapter) and arc 3 (chapter 3), then part 2 (rang 5) without arcs.
// Sheets 1 Rin and 2 Kai (characters), 3 Forêt (universe). Manga 2 "Autre" holds one sheet, 9.
inline constexpr const char* HISTOIRE_MEMOIRE = R"sql(
INSERT INTO manga (id, titre) VALUES (1, 'Cendres'), (2, 'Autre');
INSERT INTO partie (id, manga_id, rang, titre, resume) VALUES (1, 1, 2, 'Partie une', ''), (2, 1, 5, 'Partie vide', '');
INSERT INTO arc (id, manga_id, rang, titre, partie_id, resume) VALUES
  (1, 1, 1, 'Arc un', NULL, ''), (2, 1, 1, 'Arc deux', 1, ''), (3, 1, 2, 'Arc trois', 1, '');
INSERT INTO chapitre (id, arc_id, rang, titre, resume) VALUES
  (1, 1, 1, 'Chapitre un', ''), (2, 1, 2, 'Chapitre deux', ''), (3, 3, 1, 'Chapitre trois', '');
INSERT INTO fiche (id, manga_id, genre, nom) VALUES
  (1, 1, 'personnage', 'Rin'), (2, 1, 'personnage', 'Kai'), (3, 1, 'univers', 'Forêt'), (9, 2, 'personnage', 'Lumi');
)sql";

struct BaseMemoire : BaseProjets {
  explicit BaseMemoire(bool histoire = true) {
    if (histoire) sql(HISTOIRE_MEMOIRE);
  }

  // The operation's result, on the locked connection.
  template <class F>
  auto lire(F&& f) const {
    return avec_base(base, [&](Connexion& c) { return f(c); });
  }

  // The operation's value; a failure ends the test with its description.
  template <class F>
  auto valeur(F&& f) const {
    auto r = lire(std::forward<F>(f));
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    if constexpr (!std::is_void_v<typename decltype(r)::value_type>) return std::move(*r);
  }
};

}  // namespace zarn::test

#pragma once
// CHECK constraints of the form `col IN (a, b, c…)` stored as `(col = a OR col = b OR …)`.
// SQLite evaluates a list of three or more constants through a temporary table that it builds at
// every run of the statement, so every insert or update of those tables paid for one such table
// per constraint; the comparisons cost next to nothing. Both forms accept exactly the same
// values (the column's affinity and collation apply alike, and NULL passes both), so the stored
// rows stay valid and only the text of the tables changes.
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

// The CREATE TABLE text with every such list written as comparisons; the text itself when it
// has none. Only a list of three or more quoted texts or integers whose left side is a bare
// lower-case column name right after `(` or `OR` is rewritten: anything else is left as it
// is (still right, only slower).
std::string sans_listes_de_controle(std::string_view sql);

// Rewrites the stored text of every table that has such a list, in one write transaction, with
// the schema's text edited in place (no row is read or written) and its rows checked by quick_check
// before the commit. Leaves the schema version as it is: files written by this build and by an
// older one stay interchangeable. Returns whether anything was rewritten.
Resultat<bool> reecrire_controles_en_liste(Connexion& c);

}  // namespace zarn

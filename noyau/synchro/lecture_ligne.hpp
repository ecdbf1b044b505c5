#pragma once
// One row of a synchronised table as a change carries it (its `colonnes`).
#include <cstdint>
#include <optional>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"

namespace zarn::synchro {

// Every column that travels (colonne_synchronisee), encoded as a change carries it: NULL as
// null; an INTEGER of a reference column as {"ref": uuid} of the referenced row, or null when
// that row has no line; other INTEGERs and finite REALs as numbers, other REALs as null; TEXT
// as a string; BLOB as {"b64": padded standard base64}. `fait.source_id` refers to the table
// that the row's `source_genre` names, when that is a synchronised table. Nothing when no row
// has that rowid; a TEXT that is not UTF-8 is Erreur::Base.
Resultat<std::optional<ColonnesChangement>> lire_colonnes(Connexion& c, const DescriptionTable& d, std::int64_t rowid);

}  // namespace zarn::synchro

#pragma once
// One row of a synchronised table as a change carries it (its `colonnes`).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"

namespace zarn::synchro {

// Uuids of referenced rows already looked up in one run, by (table, rowid): rows of a long story
// refer to the same few parents over and over. Valid only while no line changes its uuid or rowid
// (a collection).
// By table, then rowid: a lookup builds no key.
using CacheUuids = std::map<std::string, std::map<std::int64_t, std::optional<std::string>>, std::less<>>;

// Every column that travels (colonne_synchronisee), encoded as a change carries it: NULL as
// null; an INTEGER of a reference column as {"ref": uuid} of the referenced row, or null when
// that row has no line; other INTEGERs and finite REALs as numbers, other REALs as null; TEXT
// as a string; BLOB as {"b64": padded standard base64}. `fait.source_id` refers to the table
// that the row's `source_genre` names, when that is a synchronised table. Nothing when no row
// has that rowid; a TEXT that is not UTF-8 is Erreur::Base.
// `images_refusees`, for a row about to leave this device: an SVG picture goes as the cleaner
// writes it again, and the columns whose picture the cleaner refuses are listed there (their value
// is then null: such a row must not leave). Without it, pictures are read as they are stored.
Resultat<std::optional<ColonnesChangement>> lire_colonnes(Connexion& c, const DescriptionTable& d, std::int64_t rowid,
                                                          CacheUuids* uuids = nullptr,
                                                          std::vector<std::string>* images_refusees = nullptr);

// What ecrire_colonnes did.
enum class ColonnesEcrites : std::uint8_t {
  Ecrites,    // the row's columns were appended
  Absente,    // no row has that rowid: nothing appended
  Autrement,  // the row holds bytes (a picture leaves as lire_colonnes reads it): nothing appended
};

// The same row's columns appended to `sortie` as the JSON object a change carries them in, byte
// for byte what ajouter_changement writes of lire_colonnes' map, without building it: the
// collection and the whole state write tens of thousands of rows.
Resultat<ColonnesEcrites> ecrire_colonnes(Connexion& c, const DescriptionTable& d, std::int64_t rowid,
                                          CacheUuids* uuids, std::string& sortie);

}  // namespace zarn::synchro

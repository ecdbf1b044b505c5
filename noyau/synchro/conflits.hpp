#pragma once
// What a receive does so that no text the author wrote is lost silently: the losing version of
// a row that met an unsent local change, or a local row that gives way to a received one on a
// unique key, leaves its substantial texts as notebook ideas of the row's manga.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/horloge.hpp"

namespace zarn::synchro {

// A text to keep as a notebook idea of that manga when the receive ends.
struct TexteGarde {
  std::int64_t manga_id = 0;
  std::string texte;
  bool operator==(const TexteGarde&) const = default;
};

// The columns whose texts can be kept, in the order they are looked at.
inline constexpr std::array<std::string_view, 12> COLONNES_TEXTE{"texte",   "resume",   "detail", "demande",
                                                                 "reponse", "question", "titre",  "nom",
                                                                 "libelle", "monde",    "theme",  "heros"};

inline constexpr std::string_view LIBELLE_AUTRE_VERSION = "Version de l'autre appareil";

// The row's columns as a change would carry them; nothing when no row has that rowid.
Resultat<std::optional<ColonnesChangement>> lire_ligne_locale(Connexion& c, CacheDescriptions& cache,
                                                              std::string_view table, std::int64_t rowid);

// The losing version's texts worth keeping, in COLONNES_TEXTE order: a string of 40 characters or
// more or holding a line feed (in campagne_reponse and atelier_reponse_genre, any answer that is
// not blank), unless the winning version holds the same text under that column.
std::vector<std::string> textes_a_garder(const ColonnesChangement& perdante, const ColonnesChangement& gagnante,
                                         std::string_view table);

// The manga of a row: the row itself for `manga`, else through its foreign keys (manga_id first),
// at most five steps up; nothing for an orphan, a too deep row or a table outside the list.
Resultat<std::optional<std::int64_t>> manga_de_ligne(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                                     std::int64_t rowid, int profondeur = 0);

// Appends the texts of textes_a_garder as ideas of the row's manga (none when it has none):
// "Version de l'autre appareil : <texte>" for an idea, "Version de l'autre appareil (<table>) :
// <texte>" for any other row.
Resultat<void> garder_textes(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                             const ColonnesChangement& perdante, const ColonnesChangement& gagnante,
                             std::vector<TexteGarde>& gardes);

// The uuids that have a journal entry unsent to the store received from (beyond its mark and not
// flagged sent), read once per receive and kept up to date by it
// (the journal has no index on uuid: one lookup per change would make the receive quadratic).
using NonEnvoyes = std::unordered_set<std::string>;

// After a received row failed to write on a constraint: finds the local rows that hold the same
// values under a unique key (a partial index only when the incoming row falls under its WHERE
// clause, and only among the rows that do; a key with a NULL incoming value never clashes).
// False (the incoming row must be dropped) when none clashes or one is at least as recent as
// `entrant`. Otherwise every clashing row, with the rows that its deletion cascades to, leaves
// its texts in `gardes` and is deleted, and its deletion is journalled under `entrant`'s clock
// (journaliser_effacement; its uuid joins `non_envoyes`); then true.
Resultat<bool> resoudre_unicite(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                std::optional<std::int64_t> rowid, const ValeursLigne& valeurs, const Hlc& entrant,
                                std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes = nullptr);

}  // namespace zarn::synchro

#pragma once
// What a receive does so that no text the author wrote is lost silently: the losing version of
// a row that met an unsent local change, or a local row that gives way to a received one on a
// unique key, leaves its substantial texts as notebook ideas of the row's manga; and how a clash
// on a unique key ends the same on every device, whichever received what first.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  std::string uuid;  // the idea's identity (uuid_garde)
  // The idea that kept the same column of the version the losing one was made from (uuid_garde of
  // that version), empty when it names none: the author wrote the losing text from that one, which
  // the new idea takes the place of (ecrire_gardes).
  std::string remplace = {};
  bool operator==(const TexteGarde&) const = default;
};

// The version that lost: its row's uuid, its clock's text (empty when it has none) and the clock
// text of the version it was made from (empty when not known).
struct VersionPerdue {
  std::string_view uuid;
  std::string_view hlc;
  std::string_view base = {};
};

// The identity of the idea that keeps one column's text of a losing version: 32 hexadecimal digits
// drawn from the table, the row, its clock and the column. Every device that keeps that text (each
// settles a clash on its own; a device signed in to both stores receives the same change twice)
// makes the same idea, which then exists once, here and everywhere.
std::string uuid_garde(std::string_view table, const VersionPerdue& perdue, std::string_view colonne);

// Writes the kept texts as notebook ideas, each under its identity, but those whose identity is
// known here already (kept before, received from another device, or deleted since by the author),
// and those a later one of the list takes the place of. The idea each one takes the place of goes
// when it is still as a kept text wrote it (its version is one a kept text wrote, garde, and no
// row points at it): a line of versions that loses leaves one idea, its last text, and none for the
// texts its author had on screen when writing the next. Each written idea is noted as one a kept
// text wrote (cles_etat.hpp: its history). Gives how many were written.
Resultat<std::size_t> ecrire_gardes(Connexion& c, const std::vector<TexteGarde>& gardes);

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
// <texte>" for any other row; `perdue` names the losing version (its columns: `perdante`).
Resultat<void> garder_textes(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                             const VersionPerdue& perdue, const ColonnesChangement& perdante,
                             const ColonnesChangement& gagnante, std::vector<TexteGarde>& gardes);

// The uuids that have a journal entry unsent to the store received from (beyond its mark and not
// flagged sent), each with the device that stamped that entry's change (empty for a clash's
// deletion), read once per receive and kept up to date by it
// (the journal has no index on uuid: one lookup per change would make the receive quadratic).
using NonEnvoyes = std::unordered_map<std::string, std::string>;

// Whether a deletion's clock is one a clash gave (juste_apres: no device), not an author's.
inline bool horloge_d_eviction(const Hlc& h) { return h.appareil.empty(); }

// How a unique-key clash of a received row ends.
enum class Unicite : std::uint8_t {
  Liberee,              // every clashing row was older and is gone: write the row again
  TenueParPlusRecente,  // a clashing row is at least as recent: the received row waits
  SansConflit,          // no row holds its values: the failure was another constraint
};

// After a received row failed to write on a constraint: finds the local rows that hold the same
// values under a unique key (a partial index only when the incoming row falls under its WHERE
// clause, and only among the rows that do; a key with a NULL incoming value never clashes).
// SansConflit when none does, TenueParPlusRecente when one is at least as recent as `entrant`
// (nothing is changed). Otherwise every clashing row, with the rows that its deletion cascades to,
// leaves its texts in `gardes`, the rows that depend on it are kept (garder_dependants), and it is
// deleted; its deletion is journalled just after its own clock (juste_apres: its own later
// changes, wherever made, still win over it, and every device that settles the same clash gives
// the same deletion) and its uuid joins `non_envoyes`; then Liberee.
//
// A received row that loses waits rather than being buried: the newer row here may leave that key
// before it ever leaves this device (changed or removed first), and then the received one belongs
// here as it does on the devices that never met the clash. When the newer row does reach those
// devices, they remove the older one the same way, and that deletion, received here, ends the wait.
Resultat<Unicite> resoudre_unicite(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                   std::optional<std::int64_t> rowid, const ValeursLigne& valeurs, const Hlc& entrant,
                                   std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes = nullptr);

}  // namespace zarn::synchro

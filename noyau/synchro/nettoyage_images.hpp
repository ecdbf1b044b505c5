#pragma once
// The pictures stored before this build cleaned them, cleaned once: every SVG picture of a
// synchronised table is written again as drawing only, as an import keeps it now. One that the
// cleaner refuses is left exactly as it is (the author's own bytes, in the backups and project
// files still, though never drawn: a read cleans what it serves) and listed among the
// images refusées, which keeps it on this device and names it to the author (images_refusees.hpp).
// A listed one that the cleaner takes now (a later version of it) never left: it is marked to go
// out. Emblems whose picture is SVG are written again as a save writes them now, their picture
// cleaned, or emptied when the cleaner refuses it.
//
// Rows are rewritten with the sync triggers paused: every device cleans its own copy the same way
// and the receive cleans what arrives, so a cleaned picture is not sent again, unless an older
// version of its row waits unsent in the journal: that row is collected again, so that it leaves
// cleaned (or, refused, not at all). One picture per write transaction, the version of the
// cleaning (synchro_etat "nettoyage_svg") written with the last: a start stopped halfway does it
// again, which changes nothing already clean.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "noyau/base/base.hpp"
#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn::synchro {

// Raised whenever the cleaner's rules change, so that every stored picture meets them once.
inline constexpr int VERSION_NETTOYAGE_SVG = 4;

struct BilanNettoyage {
  std::size_t nettoyees = 0;  // written again
  std::size_t refusees = 0;   // left as they are, listed
  std::size_t emblemes = 0;   // emblems whose picture was cleaned or emptied
};

// Nothing when this version of the cleaning was done already.
Resultat<std::optional<BilanNettoyage>> nettoyer_images_stockees(Connexion& c);

// The start's one call, before any request: takes the lock, cleans and logs what it did.
void nettoyer_images_au_demarrage(const BasePartagee& base);

}  // namespace zarn::synchro

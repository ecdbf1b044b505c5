#pragma once
// The rows that cannot leave this device because the SVG cleaner refuses their picture (stored by
// an older build, before pictures were cleaned): the collection keeps them out of the journal and
// lists them here, and the account statuses name them, so that the author replaces or removes them.
// A row leaves the list once it is collected with a picture the cleaner takes, or deleted. Kept in
// synchro_etat (cles_etat.hpp: lire_images_refusees).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::synchro {

using zarn::ecrire_json;
using zarn::to_json;

// A listed row as the author finds it: its table and id, its project, its own name.
struct ImageARemplacer {
  std::string table;
  std::int64_t id = 0;
  std::optional<std::int64_t> manga_id;
  std::string manga;  // the project's title; empty when the row belongs to none
  std::string nom;    // the row's `nom` column; empty when it has none
  bool operator==(const ImageARemplacer&) const = default;
};
// {"table","id","manga_id","manga","nom"}
void champs_json(EcrivainJson& e, const ImageARemplacer& i);

// The listed rows that are still here, in the list's order.
Resultat<std::vector<ImageARemplacer>> images_a_remplacer(Connexion& c);

}  // namespace zarn::synchro

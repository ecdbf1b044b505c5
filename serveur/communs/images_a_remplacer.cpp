/*
 * Reads the list through one step of the source; a failed read becomes a logged warning and an
 * empty list, so callers have no error to handle.
 */
#include "serveur/communs/images_a_remplacer.hpp"

#include "noyau/journal.hpp"

namespace zarn {

std::vector<synchro::ImageARemplacer> lire_images_a_remplacer(const SourceBase& source) {
  auto images = avec_source(source, [](Connexion& c) { return synchro::images_a_remplacer(c); });
  if (images) return std::move(*images);
  journal::avert("zarn_serveur", "images à remplacer illisibles", {{"erreur", affichage_erreur(images.error())}});
  return {};
}

}  // namespace zarn

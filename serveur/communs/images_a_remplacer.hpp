#pragma once
// The pictures the account statuses name, the cloud's and Google's alike: the rows kept on this
// device because the SVG cleaner refuses their picture (noyau/synchro/images_refusees.hpp).
#include <vector>

#include "noyau/synchro/images_refusees.hpp"
#include "serveur/communs/source_base.hpp"

namespace zarn {

// Read on a step of the source; none when the database cannot be read (a status never fails).
std::vector<synchro::ImageARemplacer> lire_images_a_remplacer(const SourceBase& source);

}  // namespace zarn

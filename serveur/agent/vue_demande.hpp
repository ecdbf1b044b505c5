#pragma once
// What an agent request points at (the screen's sheet or story level, and the place it names),
// kept only when it is this project's: another project's element is dropped as if the request
// had not named it, before anything reads or writes through it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/memoire/ecran.hpp"
#include "types/place.hpp"

namespace zarn::agent {

struct VueDemande {
  Ecran ecran;
  std::optional<Place> place;         // the place named, else the story level on screen
  std::optional<std::int64_t> fiche;  // the sheet on screen
};

Resultat<VueDemande> vue_du_projet(Connexion& c, std::int64_t manga_id, std::string_view route,
                                   const std::optional<Place>& place);

}  // namespace zarn::agent

#pragma once
// The world map's version as the screens read it (types/version_lue.hpp): the digest of its written
// document, which any change of the map moves. The map editor saves over the version it read, so
// that a map changed meanwhile by another tab, device or the agent is never replaced unseen.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "serveur/carte_monde/document.hpp"

namespace zarn::carte_monde {

std::string version_carte_monde(const CarteMonde& carte);

// The written document with its version as its last key.
std::string ecrire_carte_monde_versionnee_json(const CarteMonde& carte);

// enregistrer_carte_monde over the version a screen read: ChangeAilleurs, nothing written, when the
// stored map has another one now. No version (the agent, a proposal taken): saved over what is stored.
Resultat<CarteMonde> enregistrer_carte_monde_lue(Connexion& c, std::int64_t manga_id, CarteMonde carte,
                                                 const std::optional<std::string>& version);

}  // namespace zarn::carte_monde

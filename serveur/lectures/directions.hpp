#pragma once
// A few style directions for redrawing the world map, asked of the language model with the
// manga's profile and world as context. Nothing is stored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/base.hpp"
#include "serveur/ia/discussion.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::carte_monde {

using zarn::ecrire_json;
using zarn::to_json;

struct DirectionStyle {
  std::string titre;     // 1 to 80 characters
  std::string consigne;  // 1 to 600 characters
};
void champs_json(EcrivainJson& e, const DirectionStyle& d);
// {"directions":[{"titre","consigne"}…]}
struct DirectionsStyle {
  std::vector<DirectionStyle> directions;
};
void champs_json(EcrivainJson& e, const DirectionsStyle& d);

// The system message: the fixed task, the profile text, the world lines when there are any,
// then the reply format.
std::string consigne_directions(std::string_view profil, const std::vector<std::string>& monde);

// Reads the model's reply: at most 6 directions, texts trimmed and cut, empty ones skipped.
Resultat<DirectionsStyle> lire_directions(std::string_view reponse);

// CleAgent without a chat object, before the database is touched.
Resultat<DirectionsStyle> proposer_directions(const BasePartagee& base, const Discussion* agent, std::int64_t manga_id,
                                              std::string_view langue);

}  // namespace zarn::carte_monde

#pragma once
// A place in the story skeleton (a part, an arc or a chapter, with its row id) and the check that
// it belongs to a manga, which every operation runs before it touches an element named by a
// request.
#include <array>
#include <cstdint>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/enumerations.hpp"
#include "types/json.hpp"

namespace zarn {

enum class Niveau : std::uint8_t { Partie, Arc, Chapitre };
template <>
struct TableCles<Niveau> {
  static constexpr std::string_view nom = "niveau";
  static constexpr std::array<std::string_view, 3> cles{"partie", "arc", "chapitre"};
};

struct Place {
  Niveau niveau = Niveau::Partie;
  std::int64_t id = 0;
  bool operator==(const Place&) const = default;
};

// {"niveau","id"}
void to_json(json::JsonOrdonne& j, const Place& p);

// Introuvable when the element does not exist or belongs to another manga (not told apart); a
// chapter belongs to the manga of its arc.
Resultat<void> verifier_niveau(Connexion& c, std::int64_t manga_id, const Place& place);

}  // namespace zarn

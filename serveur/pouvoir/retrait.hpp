#pragma once
// Removing one element of the older power model (branch, technique, user link, rule).
#include <cstdint>

#include "noyau/base/connexion.hpp"
#include "types/enregistrement.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

enum class GenreElementPouvoir : std::uint8_t { Branche, Technique, Utilisateur, Regle };
template <>
struct TableCles<GenreElementPouvoir> {
  static constexpr std::string_view nom = "genre_element_pouvoir";
  static constexpr std::array<std::string_view, 4> cles{"branche", "technique", "utilisateur", "regle"};
};

struct RetraitPouvoir {
  GenreElementPouvoir genre = GenreElementPouvoir::Branche;
  std::int64_t id = 0;
};
// Both keys required; the kind is one of the four names exactly.
json::Lu lire_valeur(const json::JsonOrdonne& valeur, RetraitPouvoir& retrait);

// Introuvable unless the element is of that kind in one of the manga's systems. Removing a
// branch also takes it out of the techniques and users that named it, and removing a technique
// takes it out of the users' lists, so that no stored id later names an unrelated new row.
Resultat<EtatPouvoir> retirer_element(Connexion& c, std::int64_t manga_id, const RetraitPouvoir& retrait);

}  // namespace zarn

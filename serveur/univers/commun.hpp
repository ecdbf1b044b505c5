#pragma once
// What the universe's operations share: the text limits, the record's name in a refusal, the
// colour of a new row and the removal of one row followed by the world.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"

namespace zarn::univers {

inline constexpr std::size_t NOM_MAX = 120;
inline constexpr std::size_t TEXTE_MAX = 4000;

// "struct NouvelleEre : « fin » doit être un entier …"
template <class T>
tl::expected<T, std::string> nommer_refus(tl::expected<T, std::string> r, std::string_view record) {
  if (!r) return tl::unexpected("struct " + std::string(record) + " : " + r.error());
  return r;
}

// A new row's colour: the manga's rows counted by `compte` (bound to the manga), modulo 8.
Resultat<std::int64_t> couleur_suivante(Connexion& c, std::string_view compte, std::int64_t manga_id);

// Runs `suppression` (?1 the row, ?2 the manga); Introuvable when it removed nothing, else the
// refreshed world.
Resultat<Univers> retirer_puis_charger(Connexion& c, std::string_view suppression, std::int64_t id,
                                       std::int64_t manga_id);

}  // namespace zarn::univers

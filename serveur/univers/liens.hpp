#pragma once
// Links between two lore sheets of a manga: a direction, a nature and optional years. Posting
// the same two sheets, direction and nature again replaces the years of that one link.
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/univers.hpp"
#include "types/json.hpp"

namespace zarn::univers {

struct NouveauLienLore {
  std::int64_t de = 0;
  std::int64_t vers = 0;
  NatureLien nature = NatureLien::Autre;
  std::optional<std::int64_t> debut;
  std::optional<std::int64_t> fin;
};
// An object, or the array [de, vers, nature, debut?, fin?]; an unknown nature text is `autre`.
tl::expected<NouveauLienLore, std::string> lire_nouveau_lien(const json::Json& j);

Resultat<Univers> lier_fiches_lore(Connexion& c, std::int64_t manga_id, const NouveauLienLore& lien);
Resultat<Univers> retirer_lien_lore(Connexion& c, std::int64_t manga_id, std::int64_t lien_id);

}  // namespace zarn::univers

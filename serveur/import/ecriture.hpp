#pragma once
// Writing a validated analysis into a manga: the kept chapters with their arcs and scene ideas,
// the kept entities as character sheets, world sheets or techniques of a new power system, the
// relations between the written characters, the facts, the events and the images the session
// still holds. One write transaction: any failure leaves the database as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "types/import_json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn {

struct BilanImport {
  std::int64_t manga_id = 0;
  std::uint64_t chapitres = 0;
  std::uint64_t scenes = 0;
  std::uint64_t personnages = 0;
  std::uint64_t fiches_monde = 0;
  std::uint64_t pouvoirs = 0;
  std::uint64_t relations = 0;
  std::uint64_t faits = 0;
  std::uint64_t evenements = 0;
  std::uint64_t images = 0;

  bool operator==(const BilanImport&) const = default;
};
void champs_json(EcrivainJson& e, const BilanImport& bilan);

// `session` names the import whose uploaded files hold the images' bytes; images whose file is
// gone are skipped.
Resultat<BilanImport> ecrire_analyse(Connexion& c, const manuscrit::Validation& validation, std::uint64_t session);

// Trimmed (Unicode white space), then at most the first n characters, no ellipsis.
std::string tronquer(std::string_view texte, std::size_t n);

// An entity's text: "Aussi appelé : a, b." and a line break when it has aliases, then its
// description and its passage in « ».
std::string texte_entite(const manuscrit::Entite& e);

}  // namespace zarn

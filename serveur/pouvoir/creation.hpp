#pragma once
// A new power system in a manga, with the six starting fields of its sheets. Called by the power
// route that creates a system, the manuscript import and the agent's tools, on their locked
// connection.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"
#include "types/enregistrement.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn {

struct NouveauSysteme {
  std::string nom;
  NatureSysteme nature = NatureSysteme::Autre;
};
// nom required; a nature that is no key is autre.
json::Lu lire_valeur(const json::JsonOrdonne& valeur, NouveauSysteme& demande);

inline constexpr std::size_t SYSTEMES_MAX = 12;

// Introuvable for a missing manga (checked first); Refuse for a blank name or a manga that
// already has 12 systems. The row and its starting fields are written together or not at all,
// within the caller's transaction when there is one. The stored text says id 0; the record
// returned carries the new row id.
Resultat<Systeme> creer_systeme(Connexion& c, std::int64_t manga_id, const NouveauSysteme& demande);

}  // namespace zarn

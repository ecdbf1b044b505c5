#pragma once
// How one system meets another: one directed row per ordered pair, set, changed or cleared.
#include <cstdint>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "types/enregistrement.hpp"
#include "types/pouvoir/etat.hpp"

namespace zarn {

struct NouvelleInteraction {
  std::int64_t de = 0;
  std::int64_t vers = 0;
  NatureInteraction nature = NatureInteraction::Aucune;
  std::string note{};
};
// de, vers and nature required; a nature outside the five active ones reads as aucune.
json::Lu lire_valeur(const json::JsonOrdonne& valeur, NouvelleInteraction& interaction);

inline constexpr std::size_t NOTE_INTERACTION_MAX = 500;

// Introuvable unless both systems are the manga's; Refuse when they are the same. aucune with
// an empty note clears the pair's row (this direction only); anything else sets it. A `version`
// names the pair's row as it was read: ChangeAilleurs, nothing written, when the row has another
// one now or is gone.
Resultat<EtatPouvoir> poser_interaction(Connexion& c, std::int64_t manga_id, const NouvelleInteraction& interaction,
                                        const std::optional<std::string>& version);

}  // namespace zarn

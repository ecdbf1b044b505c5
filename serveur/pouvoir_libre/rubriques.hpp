#pragma once
// Levels and rubriques of a system's free-form tree. The operations that say so leave the
// system's ownership to their caller (appliquer_op_libre, the agent's tools), which checks it on
// the same locked connection first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "serveur/pouvoir_libre/op_libre.hpp"

namespace zarn {

inline constexpr std::size_t NIVEAUX_MAX = 8;
inline constexpr std::size_t RUBRIQUES_MAX = 200;
inline constexpr std::size_t REGLE_RUBRIQUE_MAX = 4000;

// The system's levels become the first eight non-blank names (trimmed, cut to 120 characters).
Resultat<void> remplacer_niveaux(Connexion& c, std::int64_t systeme_id, const std::vector<std::string>& noms);
// The new rubrique's id; Refuse for a blank name, a 201st rubrique, or a parent that is not a
// rubrique of the system.
Resultat<std::int64_t> creer_rubrique(Connexion& c, std::int64_t systeme_id, std::optional<std::int64_t> parent_id,
                                      std::string_view nom, std::string_view regle);
// Only what is given changes; an empty rule clears it.
Resultat<void> changer_rubrique(Connexion& c, std::int64_t rubrique_id, const std::optional<std::string>& nom,
                                const std::optional<std::string>& regle);
// Checks everything itself. Refuse for a parent outside the system, or for a move under the
// rubrique itself or any of its descendants (the chain is walked to the top).
Resultat<void> deplacer_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id,
                                 std::optional<std::int64_t> parent_id, std::optional<std::uint64_t> position);
// Its children and its sheets move up to its parent (or the top); nothing is lost.
Resultat<void> retirer_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id);

// The rubrique's child rubriques and sheets moved to `parent_id` (none: the top).
void remonter_contenu(Connexion& c, std::int64_t rubrique_id, std::optional<std::int64_t> parent_id);

// The changer_rubrique edit: owner, emblem, then name and rule.
Resultat<void> changer_rubrique_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerRubrique& op);

}  // namespace zarn

#pragma once
// The portrait of a character: the model sums up in a few sentences what the author has already
// written on the character's card, inventing nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "serveur/lectures/lecture_modele.hpp"
#include "serveur/personnages/personnage.hpp"

namespace zarn {

extern const std::string_view TACHE_PORTRAIT;

// The profile text, then the card: name, ideas whole, steps, links in their stored direction,
// maps.
std::string texte_portrait(std::string_view profil, const VuePersonnage& v);

// The refusal of a character without kept ideas: its sentence never changes.
inline constexpr std::string_view PERSONNAGE_VIDE = "personnage_vide";

// Introuvable for a sheet that is not a character of the manga; a character without kept ideas
// is refused (PERSONNAGE_VIDE) before the model is called.
Resultat<TexteProposes> portrait_personnage(const EtatServeur& etat, std::int64_t manga_id, std::int64_t fiche_id,
                                            std::string_view langue);

}  // namespace zarn

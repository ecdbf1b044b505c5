#pragma once
// The word lists of the manuscript analysis, all written folded (`aplatir_texte`), in their
// order. A word's memberships are looked up once, as a set of flags, in one table built at first
// use: never a scan of a list per token.
#include <array>
#include <cstdint>
#include <string_view>

namespace zarn::manuscrit {

enum ListeMots : std::uint32_t {
  MOT_VIDE = 1u << 0,        // MOTS_VIDES: never a name on its own
  MOT_TITRE = 1u << 1,       // TITRES
  MOT_PARTICULE = 1u << 2,   // PARTICULES
  MOT_LIEU = 1u << 3,        // MOTS_LIEU
  MOT_FACTION = 1u << 4,     // MOTS_FACTION
  MOT_OBJET = 1u << 5,       // MOTS_OBJET
  MOT_POUVOIR = 1u << 6,     // MOTS_POUVOIR
  MOT_PERSONNAGE = 1u << 7,  // MOTS_PERSONNAGE (the roles of declared names)
  MOT_ARTICLE = 1u << 8,     // ARTICLES
  MOT_VERS_LIEU = 1u << 9,   // place prepositions worth 2
  MOT_A_LIEU = 1u << 10,     // place prepositions worth 1
  MOT_PAROLE = 1u << 11,     // VERBES_PAROLE
  MOT_GESTE = 1u << 12,      // VERBES_GESTE
  MOT_LIEN = 1u << 13,       // MOTS_LIENS, five flags from here in their order
  MOT_ANNEE = 1u << 18,      // MOTS_ANNEE: a number after it is a year
  MOT_UNITE = 1u << 19,      // UNITES: a number before it is no year
  MOT_ELISION = 1u << 20,    // heads of an elision (jusqu', qu'…)
  MOT_HONORIFIQUE = 1u << 21,
};

inline constexpr std::uint32_t MOTS_SORTES = MOT_LIEU | MOT_FACTION | MOT_OBJET | MOT_POUVOIR;

// The lists this flag stands for, of a folded word; 0 for a word in none.
std::uint32_t listes_du_mot(std::string_view mot);

// The five relation classes, in the order of a mention's counts, with their tone and label.
struct ClasseLien {
  std::string_view ton;
  std::string_view nature;
};
inline constexpr std::array<ClasseLien, 5> CLASSES_LIENS{
    {{"allie", "allié"}, {"rival", "rival"}, {"amour", "amour"}, {"famille", "famille"}, {"mentor", "mentor"}}};
inline constexpr ClasseLien LIEN_NEUTRE{"neutre", "lié"};

}  // namespace zarn::manuscrit

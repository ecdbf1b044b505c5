#pragma once
// Saving a scene's text, and the daily tally of words gained that the campaign reads.
#include <cstdint>
#include <string>

#include "noyau/base/connexion.hpp"
#include "serveur/scenes/scene.hpp"

namespace zarn {

inline constexpr std::size_t LONGUEUR_TEXTE_SCENE = 200000;
inline constexpr std::string_view PHRASE_JOUR = "Le jour doit s'écrire AAAA-MM-JJ.";

// The body of a save: the whole new text and the author's day.
struct TexteScene {
  std::string texte;
  std::string jour;
};

// Stores the text (its first 200,000 characters) and adds the words gained over the stored text
// to the day's tally, both or neither. Deleting words never lowers a day.
Resultat<Scene> changer_texte_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id,
                                    const TexteScene& corps);

}  // namespace zarn

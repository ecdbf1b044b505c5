#pragma once
// Saving a scene's text, and the daily tally of words gained that the campaign reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noyau/base/connexion.hpp"
#include "serveur/scenes/scene.hpp"

namespace zarn {

inline constexpr std::size_t LONGUEUR_TEXTE_SCENE = 200000;
inline constexpr std::string_view PHRASE_JOUR = "Le jour doit s'écrire AAAA-MM-JJ.";

// The body of a save: the whole new text, the author's day, and the version of the stored text
// the screen writes over (absent: whatever is stored).
struct TexteScene {
  std::string texte;
  std::string jour;
  std::optional<std::string> version;
};

// A stored text's version: its digest, which a write from anywhere else moves (another tab,
// another device's sync, an import).
std::string version_texte_scene(std::string_view texte);

// What a save did: the scene as stored after it; `remplace` false when the body named a version
// the stored text no longer has, nothing written then.
struct TexteEcrit {
  Scene scene;
  bool remplace = true;
};

inline constexpr std::string_view CODE_TEXTE_CHANGE = "texte_change";
inline constexpr std::string_view PHRASE_TEXTE_CHANGE =
    "Le texte de cette scène a changé ailleurs depuis que tu l'as ouvert : rien n'a été remplacé.";

// Stores the text (its first 200,000 characters) and adds the words gained over the stored text
// to the day's tally, both or neither. Deleting words never lowers a day.
Resultat<TexteEcrit> changer_texte_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id,
                                         const TexteScene& corps);

}  // namespace zarn

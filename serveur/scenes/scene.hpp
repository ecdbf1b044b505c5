#pragma once
// The scenes of a manga: one ordered list (by rang, then id), each scene optionally placed in a
// chapter, with its planning answers, its text and its word goal. The word count follows the
// text at every read and is never stored.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"

namespace zarn {

struct Scene {
  std::int64_t id = 0;
  std::optional<std::int64_t> chapitre_id;
  std::int64_t rang = 0;  // neither consecutive nor distinct: ties go by id
  std::string titre;
  std::string but;         // what the character wants here
  std::string conflit;     // what stands in the way
  std::string changement;  // what differs at the end
  std::string parcours;    // where the hero stands as the scene begins
  std::string opposant;
  std::string plan;
  std::string retournement;  // what turns around, or is learnt
  std::string trame;
  std::int8_t charge = 0;  // 1 ends better for the hero, -1 worse
  std::string texte;
  std::uint32_t objectif_mots = 500;
  std::uint32_t mots = 0;  // counted from texte, capped to 32 bits
};

// The body of a creation.
struct NouvelleScene {
  std::optional<std::int64_t> chapitre_id;
  std::string titre;
};

inline constexpr std::string_view PHRASE_TITRE_SCENE = "Donne un titre à la scène.";

// The manga's scenes in list order; empty for a manga that does not exist.
Resultat<std::vector<Scene>> lister_scenes(Connexion& c, std::int64_t manga_id);
// The same list with every `texte` left empty (its words still counted): for readers that need
// only the counts, so a long story's text is not copied for nothing.
Resultat<std::vector<Scene>> lister_scenes_sans_texte(Connexion& c, std::int64_t manga_id);
// How many scenes the manga has (0 for a manga that does not exist).
Resultat<std::size_t> nombre_scenes(Connexion& c, std::int64_t manga_id);
// The same list handed one scene at a time, `texte` left empty and the stored text given beside
// it (valid during the call only): a long story is written out without a copy of its text.
Resultat<void> parcourir_scenes(Connexion& c, std::int64_t manga_id,
                                const std::function<void(const Scene&, std::string_view texte)>& visiter);
struct TitreScene {
  std::int64_t id = 0;
  std::string titre;
};
// The manga's scene titles in list order; empty for a manga that does not exist.
Resultat<std::vector<TitreScene>> lister_titres_scenes(Connexion& c, std::int64_t manga_id);

// Introuvable when the manga has no scene with that id.
Resultat<Scene> lire_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id);

// Checks the manga, the trimmed title and the chapter, then appends the scene to the list.
Resultat<Scene> creer_scene(Connexion& c, std::int64_t manga_id, const NouvelleScene& nouvelle);
// The manga's remaining scenes; the others keep their rang, gaps included.
Resultat<std::vector<Scene>> retirer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id);

// Replaces the editable fields (everything but the text and the word count) from the body; the
// path names the scene, whatever the body's id says.
// A `version_plan` names the scene's plan as a screen read it: ChangeAilleurs, nothing written, when
// the stored plan has another one now (another tab, another device, the agent).
Resultat<Scene> changer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id, const Scene& corps,
                              const std::optional<std::string>& version_plan = std::nullopt);

// The version of a scene's plan: everything a change of the scene writes (chapter, rank, title, the
// plan's answers, the plot line, the charge, the word goal), apart from its text's own version.
std::string version_plan_scene(const Scene& s);
// One place earlier (sens < 0) or later (sens > 0), then the whole list renumbered 1..n; sens 0
// only renumbers. A scene already at that end writes nothing.
Resultat<std::vector<Scene>> deplacer_scene(Connexion& c, std::int64_t manga_id, std::int64_t scene_id,
                                            std::int64_t sens);

}  // namespace zarn

#pragma once
// The JSON forms of scenes: the reply objects, written in one pass because the list carries every
// scene's whole text, and the readers of the creation, change and text bodies.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "serveur/http/reponse.hpp"
#include "serveur/scenes/scene.hpp"
#include "serveur/scenes/texte.hpp"
#include "types/json.hpp"

namespace zarn {

// {"id","chapitre_id","rang","titre","but","conflit","changement","parcours","opposant","plan",
//  "retournement","trame","charge","texte","objectif_mots","mots"}; chapitre_id null when none.
void ecrire_scene_json(const Scene& scene, std::string& sortie);
// The same with the text given apart (the scene's own `texte` left aside).
void ecrire_scene_json(const Scene& scene, std::string_view texte, std::string& sortie);

ReponseHttp repondre_scene(const Resultat<Scene>& r);
// The same with the stored text's version last ("version"): what the writing screen reads and
// saves against.
ReponseHttp repondre_scene_versionnee(const Resultat<Scene>& r);
// A save: the scene as above, or 409 "texte_change" when the stored text had moved.
ReponseHttp repondre_texte_ecrit(const Resultat<TexteEcrit>& r);
// A JSON array in list order ([] when empty).
ReponseHttp repondre_scenes(const Resultat<std::vector<Scene>>& r);
// The manga's scenes as that array, written as they are read (no copy of the texts); empty for
// a manga that does not exist.
Resultat<std::string> scenes_json(Connexion& c, std::int64_t manga_id);
ReponseHttp repondre_scenes(Resultat<std::string>&& r);

// The list for screens that show no text: every scene as above but without "texte" (its word
// count still follows it).
ReponseHttp repondre_sommaire_scenes(const Resultat<std::vector<Scene>>& r);
// [{"id","titre"}] in list order.
ReponseHttp repondre_titres_scenes(const Resultat<std::vector<TitreScene>>& r);

// {"titre", "chapitre_id"?}: the title required, the chapter absent or null for none.
tl::expected<NouvelleScene, std::string> nouvelle_scene_depuis_json(const json::Json& corps);
// The whole record, as the change route reads it: id, rang, titre, but, conflit, changement,
// trame, texte and objectif_mots required; the other keys take their defaults when absent.
// A change of a scene's plan from a screen: the scene, and the version of the plan it was read at.
struct ChangementScene {
  Scene scene;
  std::string version_plan;
};
tl::expected<ChangementScene, std::string> scene_depuis_json(const json::Json& corps);
// {"texte","jour"} required, "version" optional (a text when given).
tl::expected<TexteScene, std::string> texte_scene_depuis_json(const json::Json& corps);

}  // namespace zarn
